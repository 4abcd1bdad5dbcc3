#pragma once

#include <QLoggingCategory>

// "tarnel.desktop": what the application does with the desktop (files handed over by another
// start or by the file manager, notices sent, sleep held and given back, calls on the bus that
// failed), one line each at the info level. Silent unless switched on:
// QT_LOGGING_RULES="tarnel.desktop=true".
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)
