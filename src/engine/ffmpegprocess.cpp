/*
 * Runs one ffmpeg child and reads its standard error line by line into an FfmpegReport, emitting
 * progress and speed as they change, then exited once the last output is read. stop asks the
 * process to terminate and arms a kill timer for the grace period. end instead waits synchronously
 * and kills after the first wait. letGo detaches a process that is still running, keeps it in a
 * global set and lets it delete itself when its QProcess finishes.
 */
#include "ffmpegprocess.h"

#include "process.h"

#include <QMutex>
#include <QProcess>
#include <QSet>

namespace {

// The processes let go of and not ended yet. Held here, never destroyed: they are left as they are
// at the way out, and found from a global rather than lost.
QBasicMutex letGoLock;
// Allocated once and never freed, so the set outlives static destruction at exit; every access
// goes under letGoLock.
QSet<FfmpegProcess *> &lettingGo()
{
    static auto *all = new QSet<FfmpegProcess *>;
    return *all;
}

} // namespace

FfmpegProcess::FfmpegProcess(QString program, QStringList arguments, FfmpegReport report, QObject *parent)
    : QObject(parent), m_program(std::move(program)), m_arguments(std::move(arguments)),
      m_report(std::move(report))
{
    m_killTimer.setSingleShot(true);
    m_killTimer.setTimerType(Qt::PreciseTimer);
    // Fires only when a stop's grace period passes with the process still running; processEnded,
    // end and letGo's own kill path stop or bypass it.
    connect(&m_killTimer, &QTimer::timeout, this, [this] {
        if (m_process)
            Processes::killGroup(*m_process);
    });
}

FfmpegProcess::~FfmpegProcess()
{
    // Only a let-go object was put in the set, so the others skip the lock.
    if (m_letGo) {
        QMutexLocker locker(&letGoLock);
        lettingGo().remove(this);
    }
}

void FfmpegProcess::start()
{
    m_process = new QProcess(this);
    Processes::prepareChild(*m_process);
    // Standard output is discarded; the report comes on standard error, made the read channel so
    // that canReadLine and readLine read it.
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setReadChannel(QProcess::StandardError);
    connect(m_process, &QProcess::readyReadStandardError, this, &FfmpegProcess::readOutput);
    connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        processEnded(exitCode, status == QProcess::CrashExit);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failed launch is reported here; other errors are left to the finished signal.
        if (error == QProcess::FailedToStart)
            emit failedToStart(Processes::launchErrorText(*m_process, m_program));
    });
    m_process->start(m_program, m_arguments, QIODevice::ReadOnly);
}

bool FfmpegProcess::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

bool FfmpegProcess::isStuck() const
{
    return isRunning() && Processes::isWaitingInKernel(m_process->processId());
}

void FfmpegProcess::stop(int graceMs)
{
    if (!isRunning())
        return;
    m_process->terminate();
    m_killTimer.start(graceMs);
}

bool FfmpegProcess::end(int waitMs, int killedWaitMs)
{
    m_killTimer.stop();
    if (!m_process)
        return true;
    // Disconnecting first means the waits below emit neither exited nor progress signals.
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(waitMs)) {
            Processes::killGroup(*m_process);
            m_process->waitForFinished(killedWaitMs);
        }
    }
    // False when the process survived both waits.
    return m_process->state() == QProcess::NotRunning;
}

void FfmpegProcess::letGo()
{
    disconnect(); // nothing more is told to anyone
    // With no parent, destroying the former parent no longer deletes this object while the child
    // still runs.
    setParent(nullptr);
    if (!isRunning()) {
        deleteLater();
        return;
    }
    m_letGo = true;
    {
        QMutexLocker locker(&letGoLock);
        lettingGo().insert(this);
    }
    m_process->disconnect(this);
    connect(m_process, &QProcess::finished, this, &QObject::deleteLater);
    // When a stop's kill timer is already counting, the kill is left to it; otherwise the group is
    // killed at once.
    if (!m_killTimer.isActive())
        Processes::killGroup(*m_process);
}

void FfmpegProcess::readOutput()
{
    // Only complete lines are handled; a partial line stays buffered until more arrives or the
    // process ends.
    while (m_process->canReadLine())
        handleLine(m_process->readLine());
}

void FfmpegProcess::handleLine(const QByteArray &line)
{
    const FfmpegReport::Update update = m_report.add(line);
    if (update.progress)
        emit progressed(*update.progress);
    if (update.speed)
        emit speedChanged(*update.speed);
}

void FfmpegProcess::processEnded(int exitCode, bool crashed)
{
    // Stopped first so that a process already ended is not killed later by the timer.
    m_killTimer.stop();
    // What ffmpeg wrote last, including a final line without a line feed.
    readOutput();
    const QByteArray rest = m_process->readAll();
    if (!rest.isEmpty())
        handleLine(rest);
    emit exited(exitCode, crashed);
}
