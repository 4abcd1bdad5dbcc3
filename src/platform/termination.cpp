#include "termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <ctime>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
// Written by the handler alone, which the three signals never interrupt (each blocks the others);
// the policy is set before the handler is installed.
volatile sig_atomic_t received = 0;
timespec lastSignal = {};
Termination::SecondSignal secondSignal;

void onSignalReceived(int signal)
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    if (received) {
        if (secondSignal.withinMs <= 0) {
            // Asked twice: do not wait for a clean close.
            ::signal(signal, SIG_DFL);
            ::raise(signal);
            return;
        }
        const long long ms =
            (now.tv_sec - lastSignal.tv_sec) * 1000LL + (now.tv_nsec - lastSignal.tv_nsec) / 1000000;
        if (ms < secondSignal.withinMs)
            ::_exit(secondSignal.exitStatus);
    }
    received = 1;
    lastSignal = now;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

namespace Termination {

void onSignal(std::function<void()> handler, SecondSignal second)
{
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    secondSignal = second;
    // Lives as long as the application object (without one, as long as the program).
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [handler = std::move(handler)] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &byte, 1);
        handler();
    });
    struct sigaction action = {};
    action.sa_handler = onSignalReceived;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace Termination
