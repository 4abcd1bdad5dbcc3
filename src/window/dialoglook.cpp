/*
 * Builds the dark widget palette from Theme colours, flattening each translucent colour onto an
 * opaque one with blended. apply installs the Fusion style and that palette for the whole
 * application. Most roles blend a faint white or a Theme line colour onto `Theme::bg`. A few blend
 * onto `base` or `button` instead, so they sit one step above those surfaces. setColor(role,
 * colour) fills every colour group, and only the disabled text roles and the disabled highlight
 * are then overridden.
 */
#include "dialoglook.h"

#include "theme.h"

#include <QApplication>
#include <QStyleFactory>

namespace DialogLook {

namespace {

// `over` seen through `top` at its opacity, as an opaque colour (widget palettes want opaque ones).
QColor blended(const QColor &top, const QColor &over)
{
    // Only `top`'s alpha is used and `over` counts as opaque. White at 0.05 over a channel of 0.1
    // gives 0.05 × 1 + 0.95 × 0.1 = 0.145.
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + over.redF() * (1 - a)),
                            float(top.greenF() * a + over.greenF() * (1 - a)),
                            float(top.blueF() * a + over.blueF() * (1 - a)));
}

} // namespace

QPalette palette()
{
    const QColor window = blended(QColor::fromRgbF(1, 1, 1, 0.05f), Theme::bg);
    const QColor base = blended(QColor::fromRgbF(1, 1, 1, 0.02f), Theme::bg);
    // Blended onto `base`, not the background, so alternate rows differ from the base they
    // alternate with.
    const QColor alternate = blended(Theme::card, base);
    const QColor button = blended(QColor::fromRgbF(1, 1, 1, 0.09f), Theme::bg);
    const QColor border = blended(Theme::lineStrong, Theme::bg);

    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, Theme::text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, alternate);
    p.setColor(QPalette::Text, Theme::text);
    p.setColor(QPalette::PlaceholderText, Theme::mutedDim);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, Theme::text);
    p.setColor(QPalette::BrightText, Theme::red);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, Theme::text);
    // Cyan at 0.45 laid over `base`, the surface that selections are drawn on.
    p.setColor(QPalette::Highlight, blended(Theme::withOpacity(Theme::cyan, 0.45), base));
    p.setColor(QPalette::HighlightedText, Theme::text);
    p.setColor(QPalette::Link, Theme::cyan);
    p.setColor(QPalette::LinkVisited, Theme::violet);
    p.setColor(QPalette::Light, blended(Theme::lineStrong, button));
    p.setColor(QPalette::Midlight, blended(Theme::line, button));
    p.setColor(QPalette::Mid, border);
    p.setColor(QPalette::Dark, Theme::bg);
    p.setColor(QPalette::Shadow, Qt::black);
    // Disabled text in all three text roles uses the dim muted colour; other disabled roles keep
    // the colours set above for every group.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, Theme::mutedDim);
    p.setColor(QPalette::Disabled, QPalette::Highlight, border);
    return p;
}

void apply()
{
    // When Fusion cannot be created, the current style stays and only the palette changes.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setPalette(palette());
}

} // namespace DialogLook
