/*
 * Defines the probe log category, with info messages off by default.
 */
#include "medialog.h"

Q_LOGGING_CATEGORY(probeLog, "tarnel.probe", QtWarningMsg)
