#pragma once

#include <functional>

// What happens when the session ends the program (SIGTERM at logout, SIGINT from a terminal,
// SIGHUP when its terminal goes): `handler` runs on the main thread's event loop, so the program
// can close as if its window had been closed — stopping a running conversion and removing its
// unfinished output — instead of vanishing mid-write. A second signal while the first is being
// handled ends the program at once.
namespace Termination {

void onSignal(std::function<void()> handler);

} // namespace Termination
