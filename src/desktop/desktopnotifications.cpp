#include "desktopnotifications.h"

#include "desktop.h"
#include "desktopentry.h"
#include "desktoplog.h"
#include "platformtexts.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace {

constexpr int callTimeoutMs = 5000;

QDBusMessage call(const char *method)
{
    return QDBusMessage::createMethodCall(
        QString::fromLatin1(DesktopNotifications::service), QString::fromLatin1(DesktopNotifications::path),
        QString::fromLatin1(DesktopNotifications::interface), QString::fromLatin1(method));
}

} // namespace

DesktopNotifications::DesktopNotifications(QObject *parent) : QObject(parent) {}

QString DesktopNotifications::escapeMarkup(const QString &text)
{
    QString escaped = text.toHtmlEscaped(); // & < > "
    escaped.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return escaped;
}

void DesktopNotifications::show(const Notice &notice)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(lcDesktop) << "notice not sent, no session bus:" << notice.summary;
        return;
    }
    if (!m_subscribed) {
        m_subscribed = true;
        bus.connect(QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(interface),
                    QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
        bus.connect(QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(interface),
                    QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
    }
    // A server that reads markup in the body would take a file name such as "a<b>.mp4" for
    // markup: ask first, and escape the body for such a server.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call("GetCapabilities"), callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, notice](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<QStringList> reply = *w;
        if (reply.isError()) {
            qCInfo(lcDesktop) << "notice not sent, no notification server:" << reply.error().message();
            return;
        }
        send(notice, reply.value().contains(QStringLiteral("body-markup")));
    });
}

void DesktopNotifications::send(const Notice &notice, bool markup)
{
    QStringList actions;
    if (notice.file.isValid()) {
        actions << QStringLiteral("default") << PlatformTexts::revealTitle;
        actions << QString::fromLatin1(revealAction) << PlatformTexts::revealTitle;
    }
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), QString::fromLatin1(DesktopEntry::id)},
        {QStringLiteral("category"),
         notice.failure ? QStringLiteral("transfer.error") : QStringLiteral("transfer.complete")},
    };
    QDBusMessage notify = call("Notify");
    notify << QStringLiteral("Tarnel") << m_lastId << QString::fromLatin1(DesktopEntry::id) << notice.summary
           << (markup ? escapeMarkup(notice.body) : notice.body) << actions << hints << -1;
    auto *watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(notify, callTimeoutMs), this);
    const QUrl file = notice.file;
    const QString summary = notice.summary;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, file, summary](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            qCInfo(lcDesktop) << "notice refused by the notification server:" << reply.error().message();
            return;
        }
        const uint id = reply.value();
        qCInfo(lcDesktop) << "notice" << id << "sent:" << summary << (file.isValid() ? "with" : "without")
                          << "a file to show";
        m_lastId = id;
        if (file.isValid())
            m_files.insert(id, file);
        else
            m_files.remove(id);
    });
}

void DesktopNotifications::onActionInvoked(uint id, const QString &action)
{
    if (action != QLatin1String("default") && action != QLatin1String(revealAction))
        return;
    const auto found = m_files.constFind(id);
    if (found == m_files.cend())
        return;
    qCInfo(lcDesktop) << "notice" << id << "asks to show" << found->toString(QUrl::PreferLocalFile);
    Desktop::revealFile(*found);
}

void DesktopNotifications::onClosed(uint id, uint)
{
    m_files.remove(id);
    if (id == m_lastId)
        m_lastId = 0;
}
