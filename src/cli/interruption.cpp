#include "interruption.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <ctime>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
// Written by the handler alone, which the three signals never interrupt (each blocks the others).
volatile sig_atomic_t received = 0;
timespec lastSignal = {};

void onSignal(int)
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    if (received) {
        const long long ms =
            (now.tv_sec - lastSignal.tv_sec) * 1000LL + (now.tv_nsec - lastSignal.tv_nsec) / 1000000;
        if (ms < Interruption::againMs)
            ::_exit(Interruption::status);
    }
    received = 1;
    lastSignal = now;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

namespace Interruption {

void install(std::function<void()> handler)
{
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [handler = std::move(handler)] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &byte, 1);
        handler();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace Interruption
