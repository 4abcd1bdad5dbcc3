#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace Shapes {

// A rounded rectangle with continuous (curvature-smooth) corners of the given radius. A radius of
// at least half the shorter side gives a capsule.
QPainterPath continuousRect(const QRectF &rect, qreal radius);

// The capsule inside `rect`: fully round ends along the shorter side.
QPainterPath capsule(const QRectF &rect);

} // namespace Shapes

// A filled rounded shape with an optional border stroked over its edge and clipped to it (only
// the inner half of the stroke shows). Fill with `color`, or with `gradient`: colours spread
// evenly from the leading to the trailing edge.
class RoundedShape : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool capsule READ capsule WRITE setCapsule NOTIFY capsuleChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QVariantList gradient READ gradient WRITE setGradient NOTIFY gradientChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY borderColorChanged)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY borderWidthChanged)

public:
    explicit RoundedShape(QQuickItem *parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool capsule() const { return m_capsule; }
    void setCapsule(bool capsule);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QVariantList gradient() const { return m_gradient; }
    void setGradient(const QVariantList &gradient);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal width);

    // The outline this shape fills, in its own coordinates.
    QPainterPath shapePath() const;

    void paint(QPainter *painter) override;

signals:
    void radiusChanged();
    void capsuleChanged();
    void colorChanged();
    void gradientChanged();
    void borderColorChanged();
    void borderWidthChanged();

private:
    qreal m_radius = 0;
    bool m_capsule = false;
    QColor m_color = Qt::transparent;
    QVariantList m_gradient;
    QColor m_borderColor = Qt::transparent;
    qreal m_borderWidth = 0;
};

// A soft coloured glow (a shadow used as a glow) of a rounded shape: the shape filled with
// `color` and blurred by `blur`. The shape is the item's rectangle inset by `margin` on every
// side, so place it with `anchors.fill: target; anchors.margins: -margin`. The blurred pixels are
// computed once per size and colour, never per frame.
class GlowShape : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool capsule READ capsule WRITE setCapsule NOTIFY capsuleChanged)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY blurChanged)
    Q_PROPERTY(int margin READ margin NOTIFY blurChanged)

public:
    explicit GlowShape(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool capsule() const { return m_capsule; }
    void setCapsule(bool capsule);
    qreal blur() const { return m_blur; }
    void setBlur(qreal blur);
    int margin() const;

    void paint(QPainter *painter) override;

signals:
    void colorChanged();
    void radiusChanged();
    void capsuleChanged();
    void blurChanged();

private:
    void invalidate();

    QColor m_color = Qt::transparent;
    qreal m_radius = 0;
    bool m_capsule = false;
    qreal m_blur = 0;
    QImage m_cache;
};

// A soft glow of a line of text (or a symbol glyph) in `color`, blurred by `blur`: a shadow used
// as a glow, to be placed behind the text itself. The text is centred in the item's rectangle
// inset by `margin`; place it with `anchors.fill: textItem; anchors.margins: -margin`.
class TextGlow : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY changed)
    Q_PROPERTY(int margin READ margin NOTIFY changed)

public:
    explicit TextGlow(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal blur() const { return m_blur; }
    void setBlur(qreal blur);
    int margin() const;

    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    void invalidate();

    QString m_text;
    QFont m_font;
    QColor m_color = Qt::transparent;
    qreal m_blur = 0;
    QImage m_cache;
};
