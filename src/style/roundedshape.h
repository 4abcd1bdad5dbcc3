#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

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
