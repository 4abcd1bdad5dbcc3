/*
 * Defines the engine's two logging categories, showing only warnings and above by default.
 */
#include "enginelog.h"

Q_LOGGING_CATEGORY(runLog, "tarnel.run", QtWarningMsg)
Q_LOGGING_CATEGORY(namingLog, "tarnel.naming", QtWarningMsg)
