/*
 * Defines the window's palette, corner radius and font family names once, as inline constants, and
 * mirrors them into QML through a singleton. ThemeSingleton copies each constant into a member and
 * exposes it as a CONSTANT property, so QML reads the same values as C++ with no change signals.
 * grad is also offered as a variant list, the shape RoundedShape's gradient property takes.
 * alpha() gives QML access to withOpacity.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>

// The one palette of the window. C++ reads the constants directly; QML reads the same values
// through the `Theme` singleton below.
namespace Theme {

// Colours are given as RGB fractions; those without a fourth value are fully opaque.
inline const QColor bg = QColor::fromRgbF(0.020f, 0.024f, 0.039f);
inline const QColor text = QColor::fromRgbF(0.957f, 0.965f, 0.984f);
inline const QColor muted = QColor::fromRgbF(0.604f, 0.639f, 0.718f);
inline const QColor mutedDim = QColor::fromRgbF(0.420f, 0.447f, 0.525f);
inline const QColor cyan = QColor::fromRgbF(0.204f, 0.824f, 1.000f);
inline const QColor blue = QColor::fromRgbF(0.231f, 0.510f, 0.965f);
inline const QColor violet = QColor::fromRgbF(0.604f, 0.482f, 1.000f);
inline const QColor green = QColor::fromRgbF(0.239f, 0.863f, 0.518f);
inline const QColor red = QColor::fromRgbF(1.000f, 0.416f, 0.416f);

// White at low alpha: these lines and card fills tint whatever lies beneath them instead of
// setting a fixed colour.
inline const QColor line = QColor::fromRgbF(1, 1, 1, 0.09f);
inline const QColor lineStrong = QColor::fromRgbF(1, 1, 1, 0.16f);
inline const QColor card = QColor::fromRgbF(1, 1, 1, 0.024f);
inline const QColor cardHover = QColor::fromRgbF(1, 1, 1, 0.05f);

// Horizontal progress gradient, leading to trailing, stops at 0, 0.5 and 1.
inline const std::array<QColor, 3> grad = {
    QColor::fromRgbF(0.357f, 0.616f, 1.000f),
    QColor::fromRgbF(0.275f, 0.843f, 1.000f),
    QColor::fromRgbF(0.714f, 0.608f, 1.000f),
};

// Default corner radius, exported to QML as Theme.radius.
inline constexpr qreal radius = 14;

// Fonts: the UI face (Cyrillic, with real medium and semibold weights), the rounded design and
// the monospaced design.
inline const QString fontFamily = QStringLiteral("Inter");
inline const QString roundedFamily = QStringLiteral("Comfortaa");
inline const QString monoFamily = QStringLiteral("Noto Sans Mono");

// `color` with its opacity replaced by `opacity`.
QColor withOpacity(const QColor &color, qreal opacity);

} // namespace Theme

// As a QML_SINGLETON with a default-constructible class, it is created by the QML engine when
// Theme is first used.
class ThemeSingleton : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON

    Q_PROPERTY(QColor bg MEMBER m_bg CONSTANT)
    Q_PROPERTY(QColor text MEMBER m_text CONSTANT)
    Q_PROPERTY(QColor muted MEMBER m_muted CONSTANT)
    Q_PROPERTY(QColor mutedDim MEMBER m_mutedDim CONSTANT)
    Q_PROPERTY(QColor cyan MEMBER m_cyan CONSTANT)
    Q_PROPERTY(QColor blue MEMBER m_blue CONSTANT)
    Q_PROPERTY(QColor violet MEMBER m_violet CONSTANT)
    Q_PROPERTY(QColor green MEMBER m_green CONSTANT)
    Q_PROPERTY(QColor red MEMBER m_red CONSTANT)
    Q_PROPERTY(QColor line MEMBER m_line CONSTANT)
    Q_PROPERTY(QColor lineStrong MEMBER m_lineStrong CONSTANT)
    Q_PROPERTY(QColor card MEMBER m_card CONSTANT)
    Q_PROPERTY(QColor cardHover MEMBER m_cardHover CONSTANT)
    Q_PROPERTY(QColor gradStart MEMBER m_gradStart CONSTANT)
    Q_PROPERTY(QColor gradMiddle MEMBER m_gradMiddle CONSTANT)
    Q_PROPERTY(QColor gradEnd MEMBER m_gradEnd CONSTANT)
    Q_PROPERTY(QVariantList grad READ grad CONSTANT)
    Q_PROPERTY(qreal radius MEMBER m_radius CONSTANT)
    Q_PROPERTY(QString fontFamily MEMBER m_fontFamily CONSTANT)
    Q_PROPERTY(QString roundedFamily MEMBER m_roundedFamily CONSTANT)
    Q_PROPERTY(QString monoFamily MEMBER m_monoFamily CONSTANT)

public:
    explicit ThemeSingleton(QObject *parent = nullptr);

    // Builds a new list on each read, in stop order. A 3-entry list given to RoundedShape.gradient
    // yields stops at 0, 0.5 and 1.
    QVariantList grad() const;

    // Theme.alpha(Theme.cyan, 0.35): a palette colour at an opacity.
    Q_INVOKABLE QColor alpha(const QColor &color, qreal opacity) const;

private:
    // Each member is copied from its inline constant at construction. The constants never change,
    // so the CONSTANT properties need no notify signal.
    QColor m_bg = Theme::bg;
    QColor m_text = Theme::text;
    QColor m_muted = Theme::muted;
    QColor m_mutedDim = Theme::mutedDim;
    QColor m_cyan = Theme::cyan;
    QColor m_blue = Theme::blue;
    QColor m_violet = Theme::violet;
    QColor m_green = Theme::green;
    QColor m_red = Theme::red;
    QColor m_line = Theme::line;
    QColor m_lineStrong = Theme::lineStrong;
    QColor m_card = Theme::card;
    QColor m_cardHover = Theme::cardHover;
    // The three stops are also exposed one at a time, alongside the list form.
    QColor m_gradStart = Theme::grad[0];
    QColor m_gradMiddle = Theme::grad[1];
    QColor m_gradEnd = Theme::grad[2];
    qreal m_radius = Theme::radius;
    QString m_fontFamily = Theme::fontFamily;
    QString m_roundedFamily = Theme::roundedFamily;
    QString m_monoFamily = Theme::monoFamily;
};
