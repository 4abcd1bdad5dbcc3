#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The window's keyboard shortcuts in words, as its tooltips and accessible descriptions name
// them. The key sequences themselves are bound in the main view.
class Shortcuts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString addFiles MEMBER m_addFiles CONSTANT)
    Q_PROPERTY(QString startStop MEMBER m_startStop CONSTANT)
    Q_PROPERTY(QString remove MEMBER m_remove CONSTANT)
    Q_PROPERTY(QString clearFinished MEMBER m_clearFinished CONSTANT)
    Q_PROPERTY(QString chooseFolder MEMBER m_chooseFolder CONSTANT)
    Q_PROPERTY(QString reveal MEMBER m_reveal CONSTANT)
    Q_PROPERTY(QString details MEMBER m_details CONSTANT)
    Q_PROPERTY(QString quit MEMBER m_quit CONSTANT)
    // The platform's own key sequences for opening and copying, for a Shortcut's `sequences`.
    Q_PROPERTY(QVariantList openKeys READ openKeys CONSTANT)
    Q_PROPERTY(QVariantList copyKeys READ copyKeys CONSTANT)

public:
    using QObject::QObject;

    static QVariantList openKeys() { return keys(QKeySequence::Open); }
    static QVariantList copyKeys() { return keys(QKeySequence::Copy); }

private:
    static QVariantList keys(QKeySequence::StandardKey key)
    {
        QVariantList result;
        for (const QKeySequence &sequence : QKeySequence::keyBindings(key))
            result.append(sequence.toString(QKeySequence::PortableText));
        return result;
    }

    const QString m_addFiles = QStringLiteral("Ctrl+O");
    const QString m_startStop = QStringLiteral("Ctrl+Enter");
    const QString m_remove = QStringLiteral("Delete");
    const QString m_clearFinished = QStringLiteral("Ctrl+Delete");
    const QString m_chooseFolder = QStringLiteral("Ctrl+Shift+O");
    const QString m_reveal = QStringLiteral("Ctrl+Shift+R");
    const QString m_details = QStringLiteral("Enter");
    const QString m_quit = QStringLiteral("Ctrl+Q");
};
