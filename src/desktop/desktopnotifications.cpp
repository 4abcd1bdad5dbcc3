/*
 * Sends notices to the session bus's notification server and acts on their actions. show()
 * subscribes to ActionInvoked and NotificationClosed once, asks for the server's capabilities,
 * then send() issues Notify, escaping the body for a server that reads markup. Each reply's id
 * keys the notice's file in m_files and its eject offer in m_ejects, and becomes m_lastId, the
 * notice that the next one replaces. Signals count only when they come from the sender that
 * answered Notify.
 */
#include "desktopnotifications.h"

#include "desktop.h"
#include "desktopentry.h"
#include "desktoplog.h"
#include "platformtexts.h"
#include "stickeject.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace {

// Both calls give up after this; a timeout reaches the reply handlers as an error.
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
    // The apostrophe, which toHtmlEscaped leaves alone, becomes a numeric entity.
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
    // Subscribed on the first notice only, so each slot is connected once.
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
    // The notice is captured by copy: it is sent when the capabilities arrive, after show has
    // returned.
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
        // The default action (a click on the notice) and reveal both show the file, under one
        // title.
        actions << QStringLiteral("default") << PlatformTexts::revealTitle;
        actions << QString::fromLatin1(revealAction) << PlatformTexts::revealTitle;
    }
    if (notice.offersEject)
        actions << QString::fromLatin1(ejectAction) << StickEject::title;
    QString category = notice.category;
    if (category.isEmpty())
        category = notice.failure ? QStringLiteral("transfer.error") : QStringLiteral("transfer.complete");
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), QString::fromLatin1(DesktopEntry::id)},
        {QStringLiteral("category"), category},
    };
    QDBusMessage notify = call("Notify");
    // After summary and body come actions as id/label pairs, hints, and -1, which leaves the
    // expiry to the server; m_lastId, 0 at first, names the notice to replace.
    notify << QStringLiteral("Tarnel") << m_lastId << QString::fromLatin1(DesktopEntry::id) << notice.summary
           << (markup ? escapeMarkup(notice.body) : notice.body) << actions << hints << -1;
    auto *watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(notify, callTimeoutMs), this);
    const QUrl file = notice.file;
    const QString summary = notice.summary;
    const bool offersEject = notice.offersEject;
    // Taken now because m_lastId may change before this reply is handled.
    const uint replaced = m_lastId;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, file, summary, offersEject, replaced](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            qCInfo(lcDesktop) << "notice refused by the notification server:" << reply.error().message();
            return;
        }
        const uint id = reply.value();
        if (const QString server = w->reply().service(); server != m_server) {
            // Another server (the last one went): the ids of its notices are not ours.
            m_server = server;
            m_files.clear();
            m_ejects.clear();
        }
        qCInfo(lcDesktop) << "notice" << id << "sent:" << summary << (file.isValid() ? "with" : "without")
                          << "a file to show," << (offersEject ? "with" : "without") << "the eject";
        // A server that gives a new id instead of reusing the replaced one leaves stale entries:
        // replacing 3 and getting 4 drops 3's file and eject.
        if (replaced != 0 && replaced != id) {
            m_files.remove(replaced);
            m_ejects.remove(replaced);
        }
        m_lastId = id;
        if (file.isValid())
            m_files.insert(id, file);
        else
            m_files.remove(id);
        if (offersEject)
            m_ejects.insert(id);
        else
            m_ejects.remove(id);
    });
}

bool DesktopNotifications::fromServer() const
{
    // Accepts only a D-Bus call whose sender is the one that answered the last Notify; before any
    // answer nothing passes.
    return calledFromDBus() && !m_server.isEmpty() && message().service() == m_server;
}

// Signals are broadcast: any connection on the bus may send one that looks like the server's.
void DesktopNotifications::onActionInvoked(uint id, const QString &action)
{
    if (!fromServer()) {
        qCInfo(lcDesktop) << "action" << action << "for notice" << id << "ignored: not from the notification server";
        return;
    }
    if (action == QLatin1String(ejectAction)) {
        // An id whose notice did not offer the eject does nothing.
        if (!m_ejects.contains(id))
            return;
        qCInfo(lcDesktop) << "notice" << id << "asks to eject the stick";
        emit ejectAsked();
        return;
    }
    // Other action ids are ignored.
    if (action != QLatin1String("default") && action != QLatin1String(revealAction))
        return;
    const auto found = m_files.constFind(id);
    if (found == m_files.cend())
        return;
    qCInfo(lcDesktop) << "notice" << id << "asks to show" << found->toString(QUrl::PreferLocalFile);
    // No failure callback: if neither the file manager nor the folder opens, nothing more is
    // reported.
    Desktop::revealFile(*found);
}

void DesktopNotifications::onClosed(uint id, uint)
{
    if (!fromServer())
        return;
    m_files.remove(id);
    m_ejects.remove(id);
    // A closed notice is no longer replaced; the next Notify passes 0.
    if (id == m_lastId)
        m_lastId = 0;
}
