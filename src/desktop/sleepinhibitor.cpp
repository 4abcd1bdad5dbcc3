/*
 * Holds off suspend and idle while a caller wants it: first through the portal's Inhibit, falling
 * back to logind when the portal is absent, fails or refuses. acquire and release set m_wanted and
 * advance m_generation. Each asynchronous answer carries the generation it was asked under, and
 * when it finds that stale or no longer wanted it gives back what it brought. m_portalHandle names
 * the portal request being listened on. m_loginFd holds logind's lock, which ends when the
 * descriptor closes. holderChanged fires only when the holder really changes.
 */
#include "sleepinhibitor.h"

#include "desktoplog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <fcntl.h>

namespace {

// After this long an asynchronous call fails. For the portal call, that failure leads on to
// logind.
constexpr int callTimeoutMs = 5000;
// On destruction the portal's Close blocks at most this long, so exit is not held up for longer.
constexpr int closeOnExitTimeoutMs = 1000;

// The request object the portal makes for `token`: /org/freedesktop/portal/desktop/request/
// SENDER/TOKEN, where SENDER is the caller's unique name without the ':' and with '.' as '_'.
QString portalRequestPath(const QDBusConnection &bus, const QString &token)
{
    // A unique name ":1.42" becomes "1_42", giving a path of
    // /org/freedesktop/portal/desktop/request/1_42/<token>.
    QString sender = bus.baseService();
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

} // namespace

SleepInhibitor::SleepInhibitor(const QString &reason, QObject *parent) : QObject(parent), m_reason(reason) {}

SleepInhibitor::~SleepInhibitor()
{
    m_wanted = false;
    if (!m_portalHandle.isEmpty())
        closePortalRequest(m_portalHandle, true);
    // Replacing the descriptor with an empty one closes logind's lock and ends that inhibition.
    m_loginFd = {};
}

void SleepInhibitor::acquire()
{
    // Already wanted: no second request is made, even while the first answer is still pending.
    if (m_wanted)
        return;
    m_wanted = true;
    askPortal(++m_generation);
}

void SleepInhibitor::release()
{
    if (!m_wanted)
        return;
    m_wanted = false;
    ++m_generation; // answers still on their way give back what they bring
    if (!m_portalHandle.isEmpty()) {
        // The Close is sent without waiting, and the listener is dropped at once, so a late
        // Response for this request is ignored.
        closePortalRequest(m_portalHandle, false);
        forgetPortalRequest();
    }
    m_loginFd = {};
    if (m_holder != Holder::None)
        qCInfo(lcDesktop) << "sleep allowed again, released by" << m_holder;
    setHolder(Holder::None);
}

void SleepInhibitor::askPortal(quint64 generation)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // No session bus: the request goes straight to logind under the same generation.
    if (!bus.isConnected()) {
        askLogin(generation);
        return;
    }
    // A fresh token for each ask, so a new request's path never matches an older one's.
    const QString token = QStringLiteral("tarnel%1").arg(++m_tokens);
    const QString handle = portalRequestPath(bus, token);
    // Listen before asking: the portal may answer on the request object before the call returns.
    bus.connect(QString::fromLatin1(portalService), handle, QString::fromLatin1(requestInterface),
                QStringLiteral("Response"), this, SLOT(onPortalResponse(uint, QVariantMap, QDBusMessage)));
    // Set before the call so that onPortalResponse accepts a Response arriving before the reply.
    m_portalHandle = handle;

    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                       QString::fromLatin1(portalInterface), QStringLiteral("Inhibit"));
    const QVariantMap options{{QStringLiteral("handle_token"), token}, {QStringLiteral("reason"), m_reason}};
    // The arguments are an empty parent-window id, the flags for suspend and idle, and the
    // options.
    call << QString() << portalSuspendAndIdle << options;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation, handle](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                QDBusPendingReply<QDBusObjectPath> reply = *w;
                // True only if no release or newer ask came in between. Otherwise whatever this
                // answer brings is given back.
                const bool current = generation == m_generation && m_wanted;
                if (reply.isError()) {
                    qCInfo(lcDesktop) << "the portal did not hold off sleep:" << reply.error().message();
                    // The handle is forgotten only if it is still this ask's; a later acquire may
                    // already have replaced it.
                    if (m_portalHandle == handle)
                        forgetPortalRequest();
                    if (current)
                        askLogin(generation);
                    return;
                }
                const QString given = reply.value().path();
                if (!current) {
                    // Released meanwhile: the portal holds it now, so give it back.
                    closePortalRequest(given, false);
                    return;
                }
                if (given != handle) {
                    // An older portal that ignores the token: follow the object it names.
                    forgetPortalRequest();
                    QDBusConnection::sessionBus().connect(
                        QString::fromLatin1(portalService), given, QString::fromLatin1(requestInterface),
                        QStringLiteral("Response"), this,
                        SLOT(onPortalResponse(uint, QVariantMap, QDBusMessage)));
                    m_portalHandle = given;
                }
                // Counted as held once the call succeeds. A later refusal from the backend arrives
                // at onPortalResponse.
                setHolder(Holder::Portal);
            });
}

void SleepInhibitor::onPortalResponse(uint response, const QVariantMap &, const QDBusMessage &message)
{
    // A success (0), or a Response for a request no longer followed, changes nothing.
    if (response == 0 || message.path() != m_portalHandle)
        return;
    // The portal took the request but its backend refused it: nothing is held.
    qCInfo(lcDesktop) << "the portal's backend refused to hold off sleep, answer" << response;
    forgetPortalRequest();
    if (m_holder == Holder::Portal)
        setHolder(Holder::None);
    if (m_wanted)
        askLogin(++m_generation);
}

void SleepInhibitor::askLogin(quint64 generation)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        qCInfo(lcDesktop) << "sleep not held off: no portal, no system bus";
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(loginService), QString::fromLatin1(loginPath),
                                       QString::fromLatin1(loginInterface), QStringLiteral("Inhibit"));
    // The arguments are what, who, why and mode. Mode "block" prevents sleep and idle rather than
    // only delaying them.
    call << QStringLiteral("sleep:idle") << QStringLiteral("Tarnel") << m_reason << QStringLiteral("block");
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
                // A refusal is logged even when the ask is already stale, because this check comes
                // before the generation check.
                if (reply.isError() || !reply.value().isValid()) {
                    qCInfo(lcDesktop) << "sleep not held off: logind refused:" << reply.error().message();
                    return;
                }
                if (generation != m_generation || !m_wanted)
                    return; // released meanwhile: the descriptor closes with the reply
                m_loginFd = reply.value();
                // Children (ffmpeg) must not inherit the lock and keep it past its release.
                ::fcntl(m_loginFd.fileDescriptor(), F_SETFD, FD_CLOEXEC);
                setHolder(Holder::Login);
            });
}

void SleepInhibitor::closePortalRequest(const QString &handle, bool wait)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage close =
        QDBusMessage::createMethodCall(QString::fromLatin1(portalService), handle,
                                       QString::fromLatin1(requestInterface), QStringLiteral("Close"));
    // Only the destructor passes wait = true. release closes asynchronously.
    if (wait)
        bus.call(close, QDBus::Block, closeOnExitTimeoutMs);
    else
        bus.asyncCall(close, callTimeoutMs);
}

void SleepInhibitor::forgetPortalRequest()
{
    QDBusConnection::sessionBus().disconnect(
        QString::fromLatin1(portalService), m_portalHandle, QString::fromLatin1(requestInterface),
        QStringLiteral("Response"), this, SLOT(onPortalResponse(uint, QVariantMap, QDBusMessage)));
    m_portalHandle.clear();
}

void SleepInhibitor::setHolder(Holder holder)
{
    // An unchanged holder neither logs nor emits, so listeners see only real changes.
    if (m_holder == holder)
        return;
    if (holder != Holder::None)
        qCInfo(lcDesktop) << "sleep held off by" << holder << "for" << m_reason;
    m_holder = holder;
    emit holderChanged();
}
