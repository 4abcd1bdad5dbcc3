#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

namespace Shapes {

// A rounded rectangle with continuous (curvature-smooth) corners of the given radius. A radius of
// at least half the shorter side gives a capsule.
QPainterPath continuousRect(const QRectF &rect, qreal radius);

// The capsule inside `rect`: fully round ends along the shorter side.
QPainterPath capsule(const QRectF &rect);

} // namespace Shapes

// A filled rounded shape with an optional border stroked over its edge and clipped to it (only
// the inner half of the stroke shows). Fill with `color`, or with `gradient`: colours spread
// evenly from the leading to the trailing edge, or, with `diagonal`, from the top-leading to the
// bottom-trailing corner.
class RoundedShape : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool capsule READ capsule WRITE setCapsule NOTIFY capsuleChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QVariantList gradient READ gradient WRITE setGradient NOTIFY gradientChanged)
    Q_PROPERTY(bool diagonal READ diagonal WRITE setDiagonal NOTIFY diagonalChanged)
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
    bool diagonal() const { return m_diagonal; }
    void setDiagonal(bool diagonal);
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
    void diagonalChanged();
    void borderColorChanged();
    void borderWidthChanged();

private:
    qreal m_radius = 0;
    bool m_capsule = false;
    QColor m_color = Qt::transparent;
    QVariantList m_gradient;
    bool m_diagonal = false;
    QColor m_borderColor = Qt::transparent;
    qreal m_borderWidth = 0;
};

// A soft glow (a shadow used as a glow) behind a shape or a text: what `drawSource` paints in
// `color`, blurred by `blur`. The source sits in the item's rectangle inset by `margin` on every
// side, so place a glow with `anchors.fill: target; anchors.margins: -margin`. The blurred pixels
// are computed once per size and content, never per frame.
class BlurredGlow : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY blurChanged)
    Q_PROPERTY(int margin READ margin NOTIFY blurChanged)

public:
    explicit BlurredGlow(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal blur() const { return m_blur; }
    void setBlur(qreal blur);
    int margin() const;

    void paint(QPainter *painter) override;

signals:
    void colorChanged();
    void blurChanged();

protected:
    // Paints the unblurred source into `area` (the inset rectangle), in `color`.
    virtual void drawSource(QPainter &painter, const QRectF &area) const = 0;
    virtual bool hasSource() const { return true; }
    // Drops the blurred pixels; the next paint computes them again.
    void invalidate();

private:
    QColor m_color = Qt::transparent;
    qreal m_blur = 0;
    QImage m_cache;
};

// The glow of a rounded rectangle (continuous corners) or of a capsule.
class GlowShape : public BlurredGlow
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool capsule READ capsule WRITE setCapsule NOTIFY capsuleChanged)

public:
    using BlurredGlow::BlurredGlow;

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool capsule() const { return m_capsule; }
    void setCapsule(bool capsule);

signals:
    void radiusChanged();
    void capsuleChanged();

protected:
    void drawSource(QPainter &painter, const QRectF &area) const override;

private:
    qreal m_radius = 0;
    bool m_capsule = false;
};

// The glow of a line of text (or a symbol glyph), centred in its area; placed behind the text.
class TextGlow : public BlurredGlow
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)

public:
    using BlurredGlow::BlurredGlow;

    QString text() const { return m_text; }
    void setText(const QString &text);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);

signals:
    void textChanged();
    void fontChanged();

protected:
    void drawSource(QPainter &painter, const QRectF &area) const override;
    bool hasSource() const override { return !m_text.isEmpty(); }

private:
    QString m_text;
    QFont m_font;
};

// A ring of `dashes` equal dashes with equal gaps, inscribed in the item, `lineWidth` wide: the
// dashed circle of a waiting job.
class DashedRing : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY changed)
    Q_PROPERTY(int dashes READ dashes WRITE setDashes NOTIFY changed)

public:
    explicit DashedRing(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal width);
    int dashes() const { return m_dashes; }
    void setDashes(int dashes);

    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    QColor m_color = Qt::white;
    qreal m_lineWidth = 1.5;
    int m_dashes = 10;
};
