#pragma once

#include <QLoggingCategory>

// Each probe of a source: the ffprobe command and what it found, or why it found nothing. Off
// unless switched on (QT_LOGGING_RULES="tarnel.probe.info=true").
Q_DECLARE_LOGGING_CATEGORY(probeLog)
