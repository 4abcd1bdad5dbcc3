#pragma once

#include "job.h"
#include "mediainfo.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The texts of RowText for QML: `RowFormat.infoLine(job.info, job.state, job.outputSize)`. Bindings
// pass the job's own properties, so a change of one job re-evaluates only its row.
class RowFormat : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString infoLine(const MediaInfo &info, Job::State state, qint64 outputSize) const;
    Q_INVOKABLE QString progressText(double progress, const QString &speed) const;
    // The whole per cent of `progress` as the progress text shows it (0 to 100).
    Q_INVOKABLE int percent(double progress) const;
    Q_INVOKABLE QString savingText() const;
    Q_INVOKABLE QString fileCount(qint64 count) const;
    Q_INVOKABLE QString accessibleDescription(const MediaInfo &info, Job::State state, double progress,
                                              qint64 outputSize, const QString &message, bool saving) const;
    Q_INVOKABLE QString visibleName(const QString &name) const;
    Q_INVOKABLE double fillWidth(double trackWidth, double progress) const;
};
