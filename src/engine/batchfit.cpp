/*
 * Plans which entries of a batch fit. One pass in list order adds each bounded entry's estimate to
 * its volume's running total and keeps the entry only while that total stays within the volume's
 * free space. The texts then render the plan for the question asked before starting.
 */
#include "batchfit.h"

#include "numbers.h"

#include <QHash>

namespace BatchFit {

Plan plan(const QList<Entry> &entries)
{
    Plan p;
    p.total = entries.size();
    QHash<QByteArray, qint64> used;  // volume → bytes taken by the entries kept so far
    QHash<QByteArray, qint64> asked; // volume → bytes all of its entries need
    QByteArray shortVolume;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry &e = entries.at(i);
        // An entry without an estimate or with unknown free space is kept and added to no total.
        if (!e.estimate || e.freeBytes < 0) {
            p.fitting.append(i);
            continue;
        }
        asked[e.volume] += *e.estimate;
        qint64 &taken = used[e.volume];
        // For example, with 10 GB free and estimates of 6, 5 and 3 GB, the 6 is kept, the 5 is
        // skipped (11 > 10) and the 3 is kept (9).
        if (taken + *e.estimate <= e.freeBytes) {
            taken += *e.estimate;
            p.fitting.append(i);
        } else if (shortVolume.isNull()) {
            // A null volume becomes an empty non-null array, so isNull still marks whether a short
            // volume was found.
            shortVolume = e.volume.isNull() ? QByteArray("") : e.volume;
            p.freeBytes = e.freeBytes;
        }
    }
    if (!shortVolume.isNull())
        p.needBytes = asked.value(shortVolume);
    return p;
}

QString questionText(const Plan &plan)
{
    return QStringLiteral("Поместятся %1 из %2 файлов: нужно до %3, свободно %4")
        .arg(plan.fitting.size())
        .arg(plan.total)
        .arg(Numbers::byteSize(plan.needBytes), Numbers::byteSize(plan.freeBytes));
}

QString convertFittingTitle(const Plan &plan)
{
    return QStringLiteral("Конвертировать %1").arg(plan.fitting.size());
}

} // namespace BatchFit
