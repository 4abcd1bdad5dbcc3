/*
 * Publishes batch progress and a job count on the dock icon by broadcasting Update signals. show
 * and clear remember what was last sent, so repeating the same values sends nothing, and the
 * destructor clears whatever is still shown.
 */
#include "launcherentry.h"

#include "desktopentry.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <algorithm>
#include <cmath>

LauncherEntry::LauncherEntry(QObject *parent) : QObject(parent) {}

LauncherEntry::~LauncherEntry()
{
    clear();
}

QString LauncherEntry::applicationUri()
{
    return QStringLiteral("application://") + DesktopEntry::fileName();
}

void LauncherEntry::show(double progress, qint64 remaining)
{
    // Clamped to 0…1, then rounded to a whole percent: 0.426 gives 43 and 1.3 gives 100. Moves
    // within one percent send no signal.
    const int percent = int(std::lround(std::clamp(progress, 0.0, 1.0) * 100));
    if (m_shown && percent == m_percent && remaining == m_remaining)
        return;
    m_shown = true;
    m_percent = percent;
    m_remaining = remaining;
    send({{QStringLiteral("progress"), percent / 100.0},
          {QStringLiteral("progress-visible"), true},
          {QStringLiteral("count"), QVariant::fromValue<qint64>(remaining)},
          {QStringLiteral("count-visible"), true}});
}

void LauncherEntry::clear()
{
    if (!m_shown)
        return;
    m_shown = false;
    m_percent = -1;
    m_remaining = -1;
    send({{QStringLiteral("progress"), 0.0},
          {QStringLiteral("progress-visible"), false},
          {QStringLiteral("count"), QVariant::fromValue<qint64>(0)},
          {QStringLiteral("count-visible"), false}});
}

void LauncherEntry::send(const QVariantMap &properties)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus nothing is sent, though show and clear have already updated their
    // remembered values.
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(path), QString::fromLatin1(interface), QStringLiteral("Update"));
    signal << applicationUri() << properties;
    bus.send(signal);
}
