#include "process.h"

#include <QProcess>

#include <csignal>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace Processes {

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
    QProcess process;
    prepareChild(process, priority);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(int(timeout.count()))) {
        result.errorText = process.errorString();
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    result.started = true;
    if (!process.waitForFinished(int(timeout.count()))) {
        result.timedOut = true;
        process.kill();
        process.waitForFinished(1000);
        result.standardOutput = process.readAllStandardOutput();
        return result;
    }
    result.standardOutput = process.readAllStandardOutput();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

} // namespace Processes
