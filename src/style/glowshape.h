/*
 * Declares a BlurredGlow subclass whose source outline is chosen by two properties, each with its
 * own change signal.
 */
#pragma once

#include "blurredglow.h"

#include <QtQml/qqmlregistration.h>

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
    // The corner radius is used only while m_capsule is false; drawSource ignores it for a
    // capsule.
    qreal m_radius = 0;
    bool m_capsule = false;
};
