#pragma once

#include "files.h"
#include "mediainfo.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QUrl>
#include <QUuid>

#include <memory>

class JobList;

// One source file in the batch. Made by the job list; its observable fields change only on the
// main thread: its state by the batch runner alone, its progress, speed and the run's details by
// the conversion run, its info by its own background probe (or the run's probe when that found
// nothing). Views and the list only read it.
class Job : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Jobs are made by the job list")
    Q_PROPERTY(QString id READ idText CONSTANT)
    Q_PROPERTY(QUrl url READ url CONSTANT)
    Q_PROPERTY(QString path READ path CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(MediaInfo info READ info NOTIFY infoChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(bool isFinished READ isFinished NOTIFY stateChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString speed READ speed NOTIFY speedChanged)
    Q_PROPERTY(QUrl outputURL READ outputURL NOTIFY outputURLChanged)
    // A number to QML (bytes, exact far beyond any file size).
    Q_PROPERTY(double outputSize READ outputSizeNumber NOTIFY outputSizeChanged)
    Q_PROPERTY(QString commandLine READ commandLine NOTIFY runDetailsChanged)
    Q_PROPERTY(QStringList errorLines READ errorLines NOTIFY runDetailsChanged)
    Q_PROPERTY(bool saving READ isSaving NOTIFY savingChanged)

public:
    enum class State { Waiting, Running, Done, Failed, Cancelled };
    Q_ENUM(State)

    // A job for the file at `nativePath` (the file name's bytes), in state Waiting with the empty
    // info; `file` is the file that name reached when the job was made. Does not probe: see create.
    explicit Job(const QByteArray &nativePath, std::optional<Files::FileId> file = std::nullopt);

    // Makes a job and starts its background probe, which holds the job until it has answered.
    static std::shared_ptr<Job> create(const QByteArray &nativePath,
                                       std::optional<Files::FileId> file = std::nullopt);

    QUuid id() const { return m_id; }
    QString idText() const { return m_id.toString(QUuid::WithoutBraces); }
    QByteArray nativePath() const { return m_nativePath; }
    // The source file (device and inode) when the job was listed; none when nothing stood there
    // (or, for a job of JobList::add, until its list has read it off the main thread).
    std::optional<Files::FileId> sourceFile() const { return m_sourceFile; }
    QString path() const;
    QUrl url() const;
    QString name() const; // the file name with its extension

    MediaInfo info() const { return m_info; }
    State state() const { return m_state; }
    QString message() const { return m_message; } // the failure message; empty unless Failed
    bool isFinished() const;
    double progress() const { return m_progress; }
    QString speed() const { return m_speed; }
    QUrl outputURL() const { return m_outputURL; }
    qint64 outputSize() const { return m_outputSize; }
    double outputSizeNumber() const { return double(m_outputSize); }

    // The ffmpeg command line of the job's last run, as it was started (a shell could run it
    // again); empty until ffmpeg has been started for it.
    QString commandLine() const { return m_commandLine; }
    // The last lines ffmpeg wrote that were not progress, oldest first, once its run has ended.
    QStringList errorLines() const { return m_errorLines; }
    // True while a converted output is read back and flushed to the disk (the job is still
    // running; on a slow stick this takes seconds).
    bool isSaving() const { return m_saving; }

signals:
    void infoChanged();
    void stateChanged();
    void progressChanged();
    void speedChanged();
    void outputURLChanged();
    void outputSizeChanged();
    void runDetailsChanged();
    void savingChanged();

private:
    // The writers. Tests set states directly through JobTesting (tests/support/jobtesting.h).
    friend class BatchRunner;
    friend class ConversionRun;
    friend class JobList;
    friend class ProbeLine;
    friend struct JobTesting;

    void setInfo(const MediaInfo &info);
    void setState(State state, const QString &message = {});
    void setProgress(double progress);
    void setSpeed(const QString &speed);
    void setOutputURL(const QUrl &url);
    void setOutputSize(qint64 size);
    void setCommandLine(const QString &commandLine);
    void setErrorLines(const QStringList &lines);
    void setSaving(bool saving);

    const QUuid m_id;
    const QByteArray m_nativePath;
    std::optional<Files::FileId> m_sourceFile; // set once, on the main thread, by its list
    MediaInfo m_info;
    State m_state = State::Waiting;
    QString m_message;
    double m_progress = 0;
    QString m_speed;
    QUrl m_outputURL;
    qint64 m_outputSize = 0;
    QString m_commandLine;
    QStringList m_errorLines;
    bool m_saving = false;
    // The list this job is in, told when the job is done: it counts done jobs without a
    // connection to each of them (a drop of 100,000 files would make 100,000).
    JobList *m_listedIn = nullptr;
};
