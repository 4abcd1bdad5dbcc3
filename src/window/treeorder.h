#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Assistive tools list an item's children in the order of its child items, which for a list of
// reused rows is the order they were made in, not where they stand. `byPosition` restacks the
// children of `container` top to bottom (then left to right), so the tree reads as the screen
// does; rows never overlap, so nothing is drawn differently.
class TreeOrder : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static void byPosition(QQuickItem *container);
};
