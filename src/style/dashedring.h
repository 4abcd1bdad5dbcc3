#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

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
