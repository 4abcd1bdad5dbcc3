#include "process.h"

#include "files.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>

#include <cerrno>
#include <csignal>
#include <cstring>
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
    killGroup(process);
    process.waitForFinished(1000);
}

} // namespace

void abandonAll()
{
    abandoning = true;
}

bool isWaitingInKernel(qint64 pid)
{
#ifdef Q_OS_LINUX
    if (pid <= 0)
        return false;
    // Any of its threads: the one that writes may not be the one a signal went to.
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + QLatin1Char('/') + task + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "tid (name) S ...": the name may hold spaces and parentheses; the state follows the last ')'.
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close > 0 && close + 2 < line.size() && line.at(close + 2) == 'D')
            return true;
    }
    return false;
#else
    Q_UNUSED(pid);
    return false;
#endif
}

void prepareChild(QProcess &process, Priority priority)
{
    process.setStandardInputFile(QProcess::nullDevice());
    process.setChildProcessModifier([priority] {
#ifdef Q_OS_LINUX
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
        ::setpgid(0, 0);
        if (priority == Priority::Background)
            (void)::nice(10);
    });
}

void killGroup(QProcess &process)
{
    const qint64 pid = process.processId();
    if (pid > 0 && process.state() != QProcess::NotRunning)
        ::kill(pid_t(-pid), SIGKILL);
    process.kill();
}

QString launchErrorText(const QProcess &process, const QString &program)
{
    // What the kernel would say about the program itself: missing, not executable.
    const QByteArray path = QFile::encodeName(program);
    if (::access(path.constData(), X_OK) != 0)
        return Files::errorText(errno);
    // Otherwise Qt's text ("execvp: <the system's description>"); the description was made in
    // the current locale, and the prefix names an internal call the user has no use for.
    QString text = process.errorString();
    static const QRegularExpression prefix(QStringLiteral("^[A-Za-z_0-9]+: "));
    text.remove(prefix);
    // Map it back to its error number where it is one of the system's English texts.
    for (int e = 1; e < 134; ++e) {
        if (text == QString::fromLatin1(::strerrordesc_np(e)))
            return Files::errorText(e);
    }
    return text;
}

ProcessResult run(const QString &program, const QStringList &arguments, std::chrono::milliseconds timeout,
                  Priority priority, const std::function<bool()> &cancelled)
{
    ProcessResult result;
    if (abandoning || (cancelled && cancelled())) {
        result.abandoned = true;
        return result;
    }
    QProcess process;
    prepareChild(process, priority);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(int(timeout.count()))) {
        result.errorText = launchErrorText(process, program);
        killAndReap(process);
        return result;
    }
    result.started = true;
    // Waited for in short steps, so that a shutdown does not sit out a long bound.
    const QDeadlineTimer deadline(timeout);
    while (
        !process.waitForFinished(int(std::min<qint64>(pollMs, qMax<qint64>(1, deadline.remainingTime()))))) {
        if (process.state() == QProcess::NotRunning)
            break; // finished between two looks, or the wait failed: read what there is
        if (abandoning || (cancelled && cancelled())) {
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
