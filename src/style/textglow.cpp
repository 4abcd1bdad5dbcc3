/*
 * Supplies a glow's source as text. Each setter ignores an unchanged value and otherwise emits its
 * signal and calls invalidate(). drawSource paints the text centred in the area, using color().
 */
#include "textglow.h"

#include <QPainter>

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
