/*
 * Defines the tarnel.desktop logging category, which lets only warnings and worse through by
 * default.
 */
#include "desktoplog.h"

Q_LOGGING_CATEGORY(lcDesktop, "tarnel.desktop", QtWarningMsg)
