/*
 * Restacks a container's child items into reading order, so their order in the item tree matches
 * the screen.
 */
#include "treeorder.h"

#include <algorithm>

void TreeOrder::byPosition(QQuickItem *container)
{
    if (!container)
        return;
    QList<QQuickItem *> children = container->childItems();
    // Lower z comes first, then smaller y, then smaller x; stable_sort keeps ties in their current
    // order.
    std::stable_sort(children.begin(), children.end(), [](const QQuickItem *a, const QQuickItem *b) {
        if (a->z() != b->z())
            return a->z() < b->z();
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    if (children == container->childItems())
        return;
    for (qsizetype i = 1; i < children.size(); ++i)
        children[i]->stackAfter(children[i - 1]);
}
