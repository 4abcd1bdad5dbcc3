#pragma once

#include <QMetaType>
#include <QUrl>

// How a batch ended, counted over the jobs it set out to convert (those waiting when it started
// and still listed when their turn came).
struct BatchOutcome
{
    int total = 0;
    int done = 0;
    int failed = 0;
    int cancelled = 0;
    QUrl lastOutput; // the output of the batch's last done job; none if no job was done
};

Q_DECLARE_METATYPE(BatchOutcome)
