#pragma once

#include "job.h"
#include "mediainfo.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// Why a job failed, in full: the texts of the details view of a failed row and the report it
// copies (the message, the ffmpeg command line as it was run, ffmpeg's last error lines and
// what the probe found in the source).
namespace JobDetails {

// What the probe found, one fact a line: duration, picture size, video codec, each audio track.
// One line saying that nothing is known when the probe found nothing.
QStringList probeFacts(const MediaInfo &info);

// The words of a command line written for a shell, each as written (quotes kept).
QStringList shellWords(const QString &line);

// The command line, one option a line, or the words saying ffmpeg was never started for the job.
QString commandText(const Job &job);

// ffmpeg's last error lines, one a line, or "нет" when it left none.
QString errorText(const Job &job);

// The whole report as plain text, for the clipboard.
QString report(const Job &job);

} // namespace JobDetails

// The same for QML, as the `JobDetails` singleton of the window module.
class JobDetailsFormat : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(JobDetails)
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QStringList probeFacts(const MediaInfo &info) const { return JobDetails::probeFacts(info); }
    Q_INVOKABLE QString commandText(Job *job) const { return job ? JobDetails::commandText(*job) : QString(); }
    Q_INVOKABLE QString errorText(Job *job) const { return job ? JobDetails::errorText(*job) : QString(); }
    Q_INVOKABLE QString report(Job *job) const { return job ? JobDetails::report(*job) : QString(); }
    // Puts the report on the clipboard, replacing what was there.
    Q_INVOKABLE void copyReport(Job *job) const;
};
