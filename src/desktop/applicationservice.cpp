#include "applicationservice.h"

#include "desktoparguments.h"
#include "desktopentry.h"
#include "desktoplog.h"
#include "launchfeedback.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>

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

ApplicationService::Start ApplicationService::start(const QList<QUrl> &items)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(lcDesktop) << "no session bus: a window of its own";
        return Start::Alone;
    }

    QStringList uris;
    for (const QUrl &item : items)
        uris << QString::fromLatin1(item.toEncoded());

    // Twice: the owner may be ending just as this process asks it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!bus.objectRegisteredAt(objectPath()) &&
            !bus.registerObject(objectPath(), this, QDBusConnection::ExportScriptableSlots))
            return Start::Alone;
        const auto claimed = bus.interface()->registerService(serviceName(), QDBusConnectionInterface::DontQueueService,
                                                              QDBusConnectionInterface::DontAllowReplacement);
        if (claimed.isValid() && claimed.value() == QDBusConnectionInterface::ServiceRegistered) {
            qCInfo(lcDesktop) << "serving" << serviceName() << "on the session bus";
            m_registered = true;
            return Start::First;
        }
        bus.unregisterObject(objectPath());

        QDBusMessage call = QDBusMessage::createMethodCall(serviceName(), objectPath(), QString::fromLatin1(interface),
                                                           uris.isEmpty() ? QStringLiteral("Activate")
                                                                          : QStringLiteral("Open"));
        if (!uris.isEmpty())
            call << uris;
        call << launchData();
        const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeout);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            qCInfo(lcDesktop) << "handed" << uris.size() << "items to the running application:" << uris;
            return Start::HandedOver;
        }
        std::fprintf(stderr, "tarnel: открытое окно Tarnel не ответило (%s)\n",
                     reply.errorMessage().toLocal8Bit().constData());
        if (reply.errorName() != QDBusError::errorString(QDBusError::ServiceUnknown))
            break;
    }
    return Start::Alone;
}

void ApplicationService::Activate(const QVariantMap &platformData)
{
    qCInfo(lcDesktop) << "asked to come to the front" << platformData;
    Q_EMIT activated(platformData);
}

void ApplicationService::Open(const QStringList &uris, const QVariantMap &platformData)
{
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
    const DesktopArguments::Result result = DesktopArguments::read(given, QByteArray("/"));
    for (const QString &line : result.warnings)
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    qCInfo(lcDesktop) << "given" << result.items.size() << "items to open of" << uris.size() << "named:" << result.items;
    Q_EMIT opened(result.items, platformData);
}

void ApplicationService::ActivateAction(const QString &actionName, const QVariantList &, const QVariantMap &)
{
    // The desktop entry lists no actions.
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no action named \"%1\"").arg(actionName));
}
