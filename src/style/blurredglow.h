#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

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
