#pragma once

#include <QCollator>
#include <QStringList>

#include <vector>

// The desktop file manager's ordering of names and paths: case-insensitive, digit runs compared
// by their numeric value ("Ep 2" before "Ep 10"), in the user's locale.
namespace NaturalOrder {

// A collator set up for that ordering. Under the C locale (no LANG, as in CI) ICU ignores the
// numeric mode, so a real locale stands in for it there.
QCollator collator();

// The positions of `paths` in sorted order; entries that compare equal keep their order.
std::vector<qsizetype> sortedOrder(const QStringList &paths);

} // namespace NaturalOrder
