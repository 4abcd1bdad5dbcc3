#include "shapes.h"

#include "blur.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPathStroker>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace {

// Continuous corner: each corner starts 1.528665 radii before the corner point and joins the
// edges with three cubic segments whose curvature rises and falls smoothly.
constexpr qreal kReach = 1.528665;

void continuousCorners(QPainterPath &p, const QRectF &r, qreal rad)
{
    const qreal l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    // Mirrors (sx, sy) of the top-right corner's curve, walked clockwise.
    p.moveTo(l + kReach * rad, t);
    p.lineTo(rt - kReach * rad, t);
    p.cubicTo(rt - 1.08849 * rad, t, rt - 0.86840 * rad, t, rt - 0.66993 * rad, t + 0.06549 * rad);
    p.cubicTo(rt - 0.37942 * rad, t + 0.17565 * rad, rt - 0.17565 * rad, t + 0.37942 * rad,
              rt - 0.06549 * rad, t + 0.66993 * rad);
    p.cubicTo(rt, t + 0.86840 * rad, rt, t + 1.08849 * rad, rt, t + kReach * rad);
    p.lineTo(rt, b - kReach * rad);
    p.cubicTo(rt, b - 1.08849 * rad, rt, b - 0.86840 * rad, rt - 0.06549 * rad, b - 0.66993 * rad);
    p.cubicTo(rt - 0.17565 * rad, b - 0.37942 * rad, rt - 0.37942 * rad, b - 0.17565 * rad,
              rt - 0.66993 * rad, b - 0.06549 * rad);
    p.cubicTo(rt - 0.86840 * rad, b, rt - 1.08849 * rad, b, rt - kReach * rad, b);
    p.lineTo(l + kReach * rad, b);
    p.cubicTo(l + 1.08849 * rad, b, l + 0.86840 * rad, b, l + 0.66993 * rad, b - 0.06549 * rad);
    p.cubicTo(l + 0.37942 * rad, b - 0.17565 * rad, l + 0.17565 * rad, b - 0.37942 * rad, l + 0.06549 * rad,
              b - 0.66993 * rad);
    p.cubicTo(l, b - 0.86840 * rad, l, b - 1.08849 * rad, l, b - kReach * rad);
    p.lineTo(l, t + kReach * rad);
    p.cubicTo(l, t + 1.08849 * rad, l, t + 0.86840 * rad, l + 0.06549 * rad, t + 0.66993 * rad);
    p.cubicTo(l + 0.17565 * rad, t + 0.37942 * rad, l + 0.37942 * rad, t + 0.17565 * rad, l + 0.66993 * rad,
              t + 0.06549 * rad);
    p.cubicTo(l + 0.86840 * rad, t, l + 1.08849 * rad, t, l + kReach * rad, t);
    p.closeSubpath();
}

// The inner half of a border's stroke, the stroke clipped to the shape: working it out takes a
// path intersection, a millisecond or more per shape, and a list's rows repaint their cards at
// every size change and reuse. They come in a few sizes, so the last rings are kept by all they
// depend on. Painting may run on a render thread: the cache is locked.
QPainterPath borderRing(const QPainterPath &path, const QSizeF &size, qreal radius, bool capsule, qreal width)
{
    struct Ring
    {
        QSizeF size;
        qreal radius;
        bool capsule;
        qreal width;
        QPainterPath ring;
    };
    static QMutex mutex;
    static QList<Ring> kept; // most recently used first
    constexpr qsizetype keep = 16;
    QMutexLocker lock(&mutex);
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const Ring &r = kept.at(i);
        if (r.size == size && r.radius == radius && r.capsule == capsule && r.width == width) {
            kept.move(i, 0);
            return kept.constFirst().ring;
        }
    }
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    // The stroke is centred on the edge; keep only the part inside the shape.
    const QPainterPath ring = stroker.createStroke(path).intersected(path);
    kept.prepend({size, radius, capsule, width, ring});
    if (kept.size() > keep)
        kept.removeLast();
    return ring;
}

QColor toColor(const QVariant &v)
{
    if (v.canConvert<QColor>())
        return v.value<QColor>();
    return QColor(v.toString());
}

} // namespace

QPainterPath Shapes::capsule(const QRectF &rect)
{
    QPainterPath p;
    const qreal r = std::min(rect.width(), rect.height()) / 2.0;
    p.addRoundedRect(rect, r, r);
    return p;
}

QPainterPath Shapes::continuousRect(const QRectF &rect, qreal radius)
{
    QPainterPath p;
    if (rect.isEmpty())
        return p;
    const qreal half = std::min(rect.width(), rect.height()) / 2.0;
    radius = std::max<qreal>(0, radius);
    if (radius <= 0) {
        p.addRect(rect);
    } else if (radius >= half) {
        return capsule(rect);
    } else if (kReach * radius <= half) {
        continuousCorners(p, rect, radius);
    } else {
        // Too little straight edge for the smooth transition: plain circular corners.
        p.addRoundedRect(rect, radius, radius);
    }
    return p;
}

RoundedShape::RoundedShape(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RoundedShape::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void RoundedShape::setCapsule(bool capsule)
{
    if (m_capsule == capsule)
        return;
    m_capsule = capsule;
    emit capsuleChanged();
    update();
}

void RoundedShape::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void RoundedShape::setGradient(const QVariantList &gradient)
{
    if (m_gradient == gradient)
        return;
    m_gradient = gradient;
    emit gradientChanged();
    update();
}

void RoundedShape::setDiagonal(bool diagonal)
{
    if (m_diagonal == diagonal)
        return;
    m_diagonal = diagonal;
    emit diagonalChanged();
    update();
}

void RoundedShape::setBorderColor(const QColor &color)
{
    if (m_borderColor == color)
        return;
    m_borderColor = color;
    emit borderColorChanged();
    update();
}

void RoundedShape::setBorderWidth(qreal width)
{
    if (qFuzzyCompare(m_borderWidth, width))
        return;
    m_borderWidth = width;
    emit borderWidthChanged();
    update();
}

QPainterPath RoundedShape::shapePath() const
{
    const QRectF r(0, 0, width(), height());
    return m_capsule ? Shapes::capsule(r) : Shapes::continuousRect(r, m_radius);
}

void RoundedShape::paint(QPainter *painter)
{
    const QPainterPath path = shapePath();
    if (path.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_gradient.size() >= 2) {
        QLinearGradient g = m_diagonal ? QLinearGradient(0, 0, width(), height())
                                       : QLinearGradient(0, height() / 2, width(), height() / 2);
        const int n = int(m_gradient.size());
        for (int i = 0; i < n; ++i)
            g.setColorAt(qreal(i) / (n - 1), toColor(m_gradient.at(i)));
        painter->fillPath(path, g);
    } else if (m_color.alpha() > 0) {
        painter->fillPath(path, m_color);
    }
    if (m_borderWidth > 0 && m_borderColor.alpha() > 0)
        painter->fillPath(borderRing(path, size(), m_radius, m_capsule, m_borderWidth), m_borderColor);
}

BlurredGlow::BlurredGlow(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    connect(this, &QQuickItem::widthChanged, this, &BlurredGlow::invalidate);
    connect(this, &QQuickItem::heightChanged, this, &BlurredGlow::invalidate);
}

void BlurredGlow::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    invalidate();
}

void BlurredGlow::setBlur(qreal blur)
{
    if (qFuzzyCompare(m_blur, blur))
        return;
    m_blur = blur;
    emit blurChanged();
    invalidate();
}

int BlurredGlow::margin() const
{
    return Blur::spreadForRadius(m_blur);
}

void BlurredGlow::invalidate()
{
    m_cache = QImage();
    update();
}

void BlurredGlow::paint(QPainter *painter)
{
    if (width() <= 0 || height() <= 0 || m_color.alpha() == 0 || !hasSource())
        return;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize px(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    if (m_cache.size() != px) {
        QImage img(px, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            p.scale(dpr, dpr);
            const int m = margin();
            drawSource(p, QRectF(m, m, width() - 2 * m, height() - 2 * m));
        }
        Blur::gaussian(img, Blur::sigmaForRadius(m_blur) * dpr);
        img.setDevicePixelRatio(dpr);
        m_cache = img;
    }
    painter->drawImage(QRectF(0, 0, width(), height()), m_cache);
}

void GlowShape::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    invalidate();
}

void GlowShape::setCapsule(bool capsule)
{
    if (m_capsule == capsule)
        return;
    m_capsule = capsule;
    emit capsuleChanged();
    invalidate();
}

void GlowShape::drawSource(QPainter &painter, const QRectF &area) const
{
    painter.fillPath(m_capsule ? Shapes::capsule(area) : Shapes::continuousRect(area, m_radius), color());
}

void TextGlow::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
    invalidate();
}

void TextGlow::setFont(const QFont &font)
{
    if (m_font == font)
        return;
    m_font = font;
    emit fontChanged();
    invalidate();
}

void TextGlow::drawSource(QPainter &painter, const QRectF &area) const
{
    painter.setFont(m_font);
    painter.setPen(color());
    painter.drawText(area, Qt::AlignCenter, m_text);
}

DashedRing::DashedRing(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    connect(this, &DashedRing::changed, this, [this] { update(); });
}

void DashedRing::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit changed();
}

void DashedRing::setLineWidth(qreal width)
{
    if (qFuzzyCompare(m_lineWidth, width))
        return;
    m_lineWidth = width;
    emit changed();
}

void DashedRing::setDashes(int dashes)
{
    if (m_dashes == dashes)
        return;
    m_dashes = dashes;
    emit changed();
}

void DashedRing::paint(QPainter *painter)
{
    const qreal diameter = std::min(width(), height()) - m_lineWidth;
    if (diameter <= 0 || m_lineWidth <= 0 || m_dashes < 1 || m_color.alpha() == 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // Equal dashes and gaps around the whole circumference, in units of the pen's width.
    const qreal period = M_PI * diameter / m_dashes / m_lineWidth;
    QPen pen(m_color, m_lineWidth, Qt::CustomDashLine, Qt::FlatCap);
    pen.setDashPattern({period * 0.55, period * 0.45});
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    const QRectF circle((width() - diameter) / 2, (height() - diameter) / 2, diameter, diameter);
    painter->drawEllipse(circle);
}
