#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The glow of a text (a shadow without offset used as a glow): the text in `color`, blurred by
// `blur`. Only the glow is drawn; put the text itself over it. The text is laid out centred in the
// item's rectangle inset by `margin`, so place it with `anchors.fill: label; anchors.margins:
// -margin`. The blurred pixels are computed once per size, text, font and colour.
class GlowText : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY blurChanged)
    Q_PROPERTY(int margin READ margin NOTIFY blurChanged)

public:
    explicit GlowText(QQuickItem *parent = nullptr);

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
    void textChanged();
    void fontChanged();
    void colorChanged();
    void blurChanged();

private:
    void invalidate();

    QString m_text;
    QFont m_font;
    QColor m_color = Qt::transparent;
    qreal m_blur = 0;
    QImage m_cache;
};

// A rounded tile (continuous corners) filled with a linear gradient from the top-leading to the
// bottom-trailing corner, with a hairline stroked over its edge and clipped to it.
class DiagonalTile : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QColor from READ from WRITE setFrom NOTIFY changed)
    Q_PROPERTY(QColor to READ to WRITE setTo NOTIFY changed)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY changed)

public:
    explicit DiagonalTile(QQuickItem *parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    QColor from() const { return m_from; }
    void setFrom(const QColor &color);
    QColor to() const { return m_to; }
    void setTo(const QColor &color);
    QColor borderColor() const { return m_border; }
    void setBorderColor(const QColor &color);

    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    qreal m_radius = 0;
    QColor m_from = Qt::transparent;
    QColor m_to = Qt::transparent;
    QColor m_border = Qt::transparent;
};
