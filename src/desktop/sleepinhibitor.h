#pragma once

#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QDBusMessage;

// Keeps the system from suspending or going idle while held. Asks the desktop portal
// (org.freedesktop.portal.Inhibit on the session bus) first; where it does not answer, or
// refuses, logind (org.freedesktop.login1.Manager.Inhibit "sleep:idle", mode "block", on the
// system bus) and holds the file descriptor it gives; where neither answers, nothing is held and
// nothing is reported. The system bus is the one DBUS_SYSTEM_BUS_ADDRESS names, if set.
class SleepInhibitor : public QObject
{
    Q_OBJECT

public:
    enum class Holder { None, Portal, Login };
    Q_ENUM(Holder)

    static constexpr char portalService[] = "org.freedesktop.portal.Desktop";
    static constexpr char portalPath[] = "/org/freedesktop/portal/desktop";
    static constexpr char portalInterface[] = "org.freedesktop.portal.Inhibit";
    static constexpr char requestInterface[] = "org.freedesktop.portal.Request";
    static constexpr char loginService[] = "org.freedesktop.login1";
    static constexpr char loginPath[] = "/org/freedesktop/login1";
    static constexpr char loginInterface[] = "org.freedesktop.login1.Manager";
    // The portal's flags for suspend (4) and idle (8).
    static constexpr uint portalSuspendAndIdle = 4 | 8;

    explicit SleepInhibitor(const QString &reason, QObject *parent = nullptr);
    // Releases what is held, waiting briefly for the portal to hear it.
    ~SleepInhibitor() override;

    // Asks for the inhibition (once; further calls while wanted do nothing). Returns at once.
    void acquire();
    // Gives it up, also when the answer to acquire is still on its way.
    void release();

    Holder holder() const { return m_holder; }

signals:
    void holderChanged();

private slots:
    void onPortalResponse(uint response, const QVariantMap &results, const QDBusMessage &message);

private:
    void askPortal(quint64 generation);
    void askLogin(quint64 generation);
    void closePortalRequest(const QString &handle, bool wait);
    void forgetPortalRequest();
    void setHolder(Holder holder);

    const QString m_reason;
    bool m_wanted = false;
    quint64 m_generation = 0;
    quint64 m_tokens = 0;
    Holder m_holder = Holder::None;
    QString m_portalHandle; // the portal's request object, while held or asked
    QDBusUnixFileDescriptor m_loginFd;
};
