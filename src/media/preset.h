#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// One conversion profile, equal to another exactly when their ids are equal.
class Preset
{
    Q_GADGET
    QML_VALUE_TYPE(preset)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString detail MEMBER detail CONSTANT)
    Q_PROPERTY(QString ext MEMBER ext CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QStringList args MEMBER args CONSTANT)
    Q_PROPERTY(bool hasVideo MEMBER hasVideo CONSTANT)

public:
    QString id;
    QString name;
    QString subtitle;
    QString detail;
    QString ext;
    QString icon; // system symbol name
    QStringList args;
    bool hasVideo = true;

    friend bool operator==(const Preset &a, const Preset &b) { return a.id == b.id; }
};

size_t qHash(const Preset &preset, size_t seed = 0);

Q_DECLARE_METATYPE(Preset)

// The fixed catalogue.
namespace Presets {

// The eight presets in their fixed order.
const QList<Preset> &all();

// The first preset ("columbus").
const Preset &defaultPreset();

// The preset with `id`, or the default one when there is none.
Preset byId(const QString &id);

// The fit-inside-a-box filter of the head-unit presets.
QString fit(int width, int height);

} // namespace Presets
