#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

class QProcess;

// What a synchronous run of a child program gave back.
struct ProcessResult
{
    bool started = false;      // false: the program could not be launched (see errorText)
    bool timedOut = false;     // true: it did not finish in time and was killed
    bool abandoned = false;    // true: the program is shutting down; the child was killed or never started
    int exitCode = -1;         // valid when started and not timed out
    QByteArray standardOutput; // everything it wrote to standard output
    QString errorText;         // the platform's description of a launch failure
};

namespace Processes {

// How a child competes for the processor with the window.
enum class Priority {
    Normal,
    Background, // lowered scheduling priority (nice 10): work nobody is waiting on right now
};

// Prepares a child the way every child of this program is started: standard input is the null
// device, the child leads a process group of its own (so that it can be ended together with
// whatever it starts), and the kernel ends the child (SIGTERM) when the thread that started it
// goes away, so no tool outlives the application even when the application is killed.
void prepareChild(QProcess &process, Priority priority = Priority::Normal);

// Kills a child started after prepareChild together with every process of its group (a login
// shell's own children, a wrapper's program).
void killGroup(QProcess &process);

// Why `program` could not be started, in the user's language: the system's description of the
// error (strerror under the user's locale), without Qt's English prefix.
QString launchErrorText(const QProcess &process, const QString &program);

// Runs `program` with `arguments` (each one argument, never through a shell), reads its standard
// output to the end and waits for it to exit. Standard error is discarded. A run that has not
// finished within `timeout` is killed with its whole process group and reported with timedOut set. Blocks the
// calling thread: call it from a background thread, or with a short bound. After abandonAll(), a run in
// progress kills its child and returns within a fraction of a second, and a new one starts nothing.
// `cancelled`, when given, is asked as often: true ends the run the same way (reported as abandoned).
ProcessResult run(const QString &program, const QStringList &arguments, std::chrono::milliseconds timeout,
                  Priority priority = Priority::Normal, const std::function<bool()> &cancelled = {});

// True when the process `pid` is waiting in the kernel and cannot be interrupted (state "D" on
// Linux: a call on a volume that does not answer); such a process cannot die, not even when killed,
// until the call returns. False where this cannot be told.
bool isWaitingInKernel(qint64 pid);

// From now on every run() ends at once with `abandoned` set: for the way out of the program,
// when nobody waits for an answer any more. Safe to call from any thread; there is no way back.
void abandonAll();

} // namespace Processes
