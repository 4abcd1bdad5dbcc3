#pragma once

#include "commandline.h"

// `tarnel --batch`: the named files and folders converted without a window, by the window's own
// engine (the same job list, settings, runner and run), with a QCoreApplication alone: nothing of
// the window or the desktop (display, session bus) is touched. Returns the exit status: 0 when
// every job is done, 1 when any is not (a failure, a file left out, not enough room),
// CommandLine::usageError for a mistake in the arguments, Interruption::status when interrupted.
namespace BatchMode {

int run(int argc, char *argv[], const CommandLine::Parsed &command);

} // namespace BatchMode
