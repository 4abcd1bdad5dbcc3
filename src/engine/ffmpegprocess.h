#pragma once

#include "ffmpegreport.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QProcess;

// One ffmpeg process of a run: started the way every child of this program is (Processes), its
// error output read line by line into an FfmpegReport as it comes, asked to stop with a grace
// period before it is killed with its process group, or ended at once on the way out.
class FfmpegProcess : public QObject
{
    Q_OBJECT

public:
    FfmpegProcess(QString program, QStringList arguments, FfmpegReport report, QObject *parent = nullptr);
    ~FfmpegProcess() override;

    void start();
    bool isRunning() const;
    // Running, and waiting in the kernel where it cannot die yet (see Processes::isWaitingInKernel).
    bool isStuck() const;
    // Asks ffmpeg to end (SIGTERM); one that has not ended after `graceMs` is killed.
    void stop(int graceMs);
    // Ends ffmpeg now and waits for it: `waitMs` after the request, then `killedWaitMs` after the
    // kill. Nothing more is told. False when it has not ended even then (a process waiting in the
    // kernel on a volume that does not answer cannot die until the volume answers).
    bool end(int waitMs, int killedWaitMs);
    // Lets go of a process that has not ended yet: its owner goes on without it. This object
    // leaves its parent, tells nothing more, kills the process (now, or when the grace period of
    // a stop is over) and deletes itself once the process has ended. Nobody waits for it: at the
    // way out it is simply left (Qt's own wait, up to 30 s, would hold the window's end).
    void letGo();

    const FfmpegReport &report() const { return m_report; }

signals:
    void progressed(double progress);
    void speedChanged(const QString &speed);
    // ffmpeg has ended, and every line it wrote has been read.
    void exited(int exitCode, bool crashed);
    // ffmpeg could not be started: why, in the user's language.
    void failedToStart(const QString &message);

private:
    void readOutput();
    void handleLine(const QByteArray &line);
    void processEnded(int exitCode, bool crashed);

    QString m_program;
    QStringList m_arguments;
    FfmpegReport m_report;
    QProcess *m_process = nullptr;
    QTimer m_killTimer;
    bool m_letGo = false;
};
