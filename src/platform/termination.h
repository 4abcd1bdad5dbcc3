#pragma once

#include <functional>

// What happens when the session ends the program (SIGTERM at logout, SIGINT from a terminal,
// SIGHUP when its terminal goes): `handler` runs on the main thread's event loop, so the program
// can close as if its window had been closed — stopping a running conversion and removing its
// unfinished output — instead of vanishing mid-write.
namespace Termination {

// What a second signal does. By default (`withinMs` 0) any second signal ends the program at once,
// as the signal itself would. With `withinMs` set, a second signal within that many milliseconds of
// the one before ends it at once with `exitStatus`; a later one is handled like the first.
struct SecondSignal
{
    int withinMs = 0;
    int exitStatus = 0;
};

void onSignal(std::function<void()> handler, SecondSignal second = {});

} // namespace Termination
