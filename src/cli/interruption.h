#pragma once

#include <functional>

// Ctrl+C (SIGINT), and SIGTERM and SIGHUP alike, for a program without a window: `handler` runs on
// the main thread's event loop (the signal handler itself only writes a byte to a pipe), so a
// batch can stop as «Остановить» does. A second signal within `againMs` of the one before ends the
// program at once with `status`: what it leaves on a volume is swept by the next run there.
namespace Interruption {

inline constexpr int againMs = 2000;
inline constexpr int status = 130;

void install(std::function<void()> handler);

} // namespace Interruption
