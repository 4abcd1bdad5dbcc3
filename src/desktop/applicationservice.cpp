#include "applicationservice.h"

#include "desktoparguments.h"
#include "desktopentry.h"
#include "desktoplog.h"
#include "launchfeedback.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDateTime>

#include "scheduling.h"

#include <optional>

#include <cstdio>

QString ApplicationService::objectPath()
{
    return QLatin1Char('/') + QString::fromLatin1(DesktopEntry::id).replace(QLatin1Char('.'), QLatin1Char('/'));
}

QString ApplicationService::serviceName()
{
    return QString::fromLatin1(DesktopEntry::id);
}

ApplicationService::ApplicationService(QObject *parent) : QObject(parent) {}

ApplicationService::~ApplicationService()
{
    if (!m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(objectPath());
    bus.unregisterService(serviceName());
}

QVariantMap ApplicationService::launchData()
{
    return LaunchFeedback::launchData();
}

bool ApplicationService::canShowWindow()
{
    // What Qt's platform plugins need: an X display, a Wayland one, or a platform named that
    // needs neither (offscreen, a VNC server, the frame buffer).
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (platform.isEmpty())
        return x11 || wayland;
    // A list of platforms to try ("wayland;xcb"): any one that can start is enough.
    for (const QString &name : platform.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString plugin = name.section(QLatin1Char(':'), 0, 0);
        if ((plugin == QLatin1String("xcb") && x11) || (plugin.startsWith(QLatin1String("wayland")) && wayland) ||
            (plugin != QLatin1String("xcb") && !plugin.startsWith(QLatin1String("wayland"))))
            return true;
    }
    return false;
}

ApplicationService::Claim ApplicationService::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(lcDesktop) << "no session bus: a window of its own";
        return Claim::NoBus;
    }
    if (!bus.objectRegisteredAt(objectPath()) &&
        !bus.registerObject(objectPath(), this, QDBusConnection::ExportScriptableSlots))
        return Claim::NoBus;
    const auto claimed = bus.interface()->registerService(serviceName(), QDBusConnectionInterface::DontQueueService,
                                                          QDBusConnectionInterface::DontAllowReplacement);
    if (claimed.isValid() && claimed.value() == QDBusConnectionInterface::ServiceRegistered) {
        qCInfo(lcDesktop) << "serving" << serviceName() << "on the session bus";
        m_registered = true;
        return Claim::Owned;
    }
    bus.unregisterObject(objectPath());
    return Claim::Taken;
}

ApplicationService::Call ApplicationService::call(const QList<QUrl> &items)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Call::NoOwner;
    QStringList uris;
    for (const QUrl &item : items)
        uris << QString::fromLatin1(item.toEncoded());
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName(), objectPath(), QString::fromLatin1(interface),
                                                       uris.isEmpty() ? QStringLiteral("Activate")
                                                                      : QStringLiteral("Open"));
    if (!uris.isEmpty())
        call << uris;
    QVariantMap data = launchData();
    data.insert(QString::fromLatin1(answerByKey),
                QDateTime::currentMSecsSinceEpoch() + callTimeout - answerMargin);
    call << data;
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeout);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        qCInfo(lcDesktop) << "handed" << uris.size() << "items to the running application:" << uris;
        return Call::Answered;
    }
    if (reply.errorName() == QDBusError::errorString(QDBusError::ServiceUnknown))
        return Call::NoOwner;
    std::fprintf(stderr, "tarnel: открытое окно Tarnel не ответило (%s)\n",
                 reply.errorMessage().toLocal8Bit().constData());
    return Call::Unanswered;
}

ApplicationService::Start ApplicationService::start(const std::function<QList<QUrl>()> &items)
{
    std::optional<QList<QUrl>> given;
    // Twice: the owner may be ending just as this process asks it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (claim()) {
        case Claim::Owned:
            return Start::First;
        case Claim::NoBus:
            return Start::Alone;
        case Claim::Taken:
            break;
        }
        if (!given)
            given = items ? items() : QList<QUrl>();
        switch (call(*given)) {
        case Call::Answered:
            return Start::HandedOver;
        case Call::Unanswered:
            return Start::Alone;
        case Call::NoOwner:
            break;
        }
    }
    return Start::Alone;
}

ApplicationService::Start ApplicationService::handOver(const QList<QUrl> &items)
{
    return call(items) == Call::Answered ? Start::HandedOver : Start::Alone;
}

bool ApplicationService::givenUp(const QVariantMap &platformData)
{
    const QVariant answerBy = platformData.value(QString::fromLatin1(answerByKey));
    if (!answerBy.isValid() || QDateTime::currentMSecsSinceEpoch() <= answerBy.toLongLong())
        return false;
    // This process was too late to answer: the caller has opened a window of its own (or ended),
    // and the files it named are listed there, not again here.
    qCInfo(lcDesktop) << "a call from a start that has given up on this window is dropped";
    if (calledFromDBus())
        sendErrorReply(QDBusError::TimedOut, QStringLiteral("the caller no longer waits for this answer"));
    return true;
}

void ApplicationService::Activate(const QVariantMap &platformData)
{
    if (givenUp(platformData))
        return;
    qCInfo(lcDesktop) << "asked to come to the front" << platformData;
    Q_EMIT activated(platformData);
}

void ApplicationService::Open(const QStringList &uris, const QVariantMap &platformData)
{
    if (givenUp(platformData))
        return;
    // URIs as the desktop passes them; a plain absolute path is taken too. Anything that names no
    // existing local file or folder is left out, as on the command line.
    QList<QByteArray> given;
    for (const QString &uri : uris) {
        const QByteArray bytes = uri.toUtf8();
        if (bytes.startsWith('/') || bytes.startsWith("file:"))
            given << bytes;
        else
            std::fprintf(stderr, "tarnel: пропущено «%s»: ожидается файл или папка\n", bytes.constData());
    }
    // The call is answered at once; whether the items are there is asked on a volume thread (a
    // share that stopped answering holds that thread, not the window), and they are opened then.
    const qsizetype named = uris.size();
    Scheduling::answerOnVolume(
        this, [given] { return DesktopArguments::read(given, QByteArray("/")); },
        [this, platformData, named](const DesktopArguments::Result &result) {
            for (const QString &line : result.warnings)
                std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
            qCInfo(lcDesktop) << "given" << result.items.size() << "items to open of" << named
                              << "named:" << result.items;
            Q_EMIT opened(result.items, platformData);
        });
}

void ApplicationService::ActivateAction(const QString &actionName, const QVariantList &, const QVariantMap &)
{
    // The desktop entry lists no actions.
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no action named \"%1\"").arg(actionName));
}
