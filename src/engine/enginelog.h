#pragma once

#include <QLoggingCategory>

// What the engine tells about its work, off unless switched on (QT_LOGGING_RULES, see the README):
// each run's command line, how ffmpeg ended and the verdict (tarnel.run); each output name
// decided, and why (tarnel.naming).
Q_DECLARE_LOGGING_CATEGORY(runLog)
Q_DECLARE_LOGGING_CATEGORY(namingLog)
