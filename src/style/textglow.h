#pragma once

#include "blurredglow.h"

#include <QFont>
#include <QString>
#include <QtQml/qqmlregistration.h>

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
