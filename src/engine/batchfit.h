#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Whether the waiting jobs of a batch fit on their destination volumes: the upper bounds of the
// presets whose rates are capped, added up per volume in list order and held against its free
// space, before anything is written.
namespace BatchFit {

struct Entry
{
    std::optional<qint64> estimate; // none: this job's output cannot be bounded (not counted)
    QByteArray volume;              // the destination volume (its mount point)
    qint64 freeBytes = -1;          // that volume's free space; -1 when unknown (not checked)
};

struct Plan
{
    QList<qsizetype> fitting; // indices of the entries converted, in list order
    qsizetype total = 0;
    // The first volume that cannot take all of its jobs: what they need and what it has.
    qint64 needBytes = 0;
    qint64 freeBytes = 0;
    bool allFit() const { return fitting.size() == total; }
};

// Each entry is taken, in list order, while its volume still has room for it; entries without an
// estimate or on a volume of unknown free space are always taken.
Plan plan(const QList<Entry> &entries);

// «Поместятся 14 из 20 файлов: нужно до 18,2 ГБ, свободно 12,9 ГБ»
QString questionText(const Plan &plan);
// «Конвертировать 14»
QString convertFittingTitle(const Plan &plan);
inline const QString dontStartTitle = QStringLiteral("Не начинать");

} // namespace BatchFit
