/*
 * Implements the opacity helper and the singleton's computed members: grad() packs the three stops
 * into a list, and alpha() forwards to withOpacity.
 */
#include "theme.h"

QColor Theme::withOpacity(const QColor &color, qreal opacity)
{
    QColor c = color;
    c.setAlphaF(float(qBound<qreal>(0, opacity, 1)));
    return c;
}

ThemeSingleton::ThemeSingleton(QObject *parent) : QObject(parent) {}

QVariantList ThemeSingleton::grad() const
{
    return {QVariant::fromValue(Theme::grad[0]), QVariant::fromValue(Theme::grad[1]),
            QVariant::fromValue(Theme::grad[2])};
}

QColor ThemeSingleton::alpha(const QColor &color, qreal opacity) const
{
    return Theme::withOpacity(color, opacity);
}
