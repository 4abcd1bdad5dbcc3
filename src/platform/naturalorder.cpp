/*
 * Builds a numeric, case-insensitive collator and uses it to return sort positions rather than a
 * sorted copy, so callers can reorder any list kept in step with the paths.
 */
#include "naturalorder.h"

#include <QLocale>

#include <algorithm>
#include <numeric>
#include <vector>

namespace NaturalOrder {

QCollator collator()
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator c(locale);
    c.setNumericMode(true);
    c.setCaseSensitivity(Qt::CaseInsensitive);
    // Punctuation counts in comparisons, so names differing only by a dash or a dot do not collate
    // equal.
    c.setIgnorePunctuation(false);
    return c;
}

std::vector<qsizetype> sortedOrder(const QStringList &paths)
{
    // One sort key per entry makes each comparison a byte comparison instead of a collation.
    const QCollator c = collator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(paths.size()));
    for (const QString &p : std::as_const(paths))
        keys.push_back(c.sortKey(p));
    std::vector<qsizetype> order(size_t(paths.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    return order;
}

} // namespace NaturalOrder
