#include "process.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>
#include <atomic>

#include <csignal>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace Processes {

namespace {

std::atomic_bool abandoning{false};

// How often a waiting run looks whether the program is shutting down.
constexpr int pollMs = 100;

void killAndReap(QProcess &process)
{
    process.kill();
    process.waitForFinished(1000);
}

} // namespace

void abandonAll()
{
    abandoning = true;
}

void prepareChild(QProcess &process, Priority priority)
{
    process.setStandardInputFile(QProcess::nullDevice());
    process.setChildProcessModifier([priority] {
#ifdef Q_OS_LINUX
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
        if (priority == Priority::Background)
            (void)::nice(10);
    });
}

ProcessResult run(const QString &program, const QStringList &arguments, std::chrono::milliseconds timeout,
                  Priority priority)
{
    ProcessResult result;
    if (abandoning) {
        result.abandoned = true;
        return result;
    }
    QProcess process;
    prepareChild(process, priority);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(int(timeout.count()))) {
        result.errorText = process.errorString();
        killAndReap(process);
        return result;
    }
    result.started = true;
    // Waited for in short steps, so that a shutdown does not sit out a long bound.
    const QDeadlineTimer deadline(timeout);
    while (!process.waitForFinished(int(std::min<qint64>(pollMs, qMax<qint64>(1, deadline.remainingTime()))))) {
        if (process.state() == QProcess::NotRunning)
            break; // finished between two looks, or the wait failed: read what there is
        if (abandoning) {
            result.abandoned = true;
            killAndReap(process);
            return result;
        }
        if (deadline.hasExpired()) {
            result.timedOut = true;
            killAndReap(process);
            result.standardOutput = process.readAllStandardOutput();
            return result;
        }
    }
    result.standardOutput = process.readAllStandardOutput();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

} // namespace Processes
