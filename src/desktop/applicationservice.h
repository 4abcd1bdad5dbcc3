#pragma once

#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

// One window per session: the application owns its id as a name on the session bus and answers
// org.freedesktop.Application there (what a desktop uses for an entry with DBusActivatable=true).
// A second start finds the name taken and hands its files to the process that owns it.
class ApplicationService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    static constexpr char interface[] = "org.freedesktop.Application";
    // The object path the interface lives at: the id with its dots as slashes.
    static QString objectPath();
    static QString serviceName();

    enum class Start {
        First,      // this process owns the name and serves the interface
        HandedOver, // the running application took the items: this process has nothing to do
        Alone,      // no session bus, or the running application did not answer: a window of its own
    };

    explicit ApplicationService(QObject *parent = nullptr);
    ~ApplicationService() override;

    // Claims the name; when another process has it, hands it `items` (Open, or Activate when
    // there are none) with the launch's startup token, and says so.
    Start start(const QList<QUrl> &items);

    // The desktop's data of this launch (its startup-notification id and activation token, as
    // LaunchFeedback captured them at start): handed to the running application with the items.
    static QVariantMap launchData();

    // How long a second start waits for the running application's answer.
    static constexpr int callTimeout = 15000;

public Q_SLOTS:
    // The interface, as the desktop calls it.
    Q_SCRIPTABLE void Activate(const QVariantMap &platformData);
    Q_SCRIPTABLE void Open(const QStringList &uris, const QVariantMap &platformData);
    Q_SCRIPTABLE void ActivateAction(const QString &actionName, const QVariantList &parameter,
                                     const QVariantMap &platformData);

Q_SIGNALS:
    // The window is asked to come to the front; `platformData` is the caller's launch data
    // (`desktop-startup-id`, `activation-token`).
    void activated(const QVariantMap &platformData);
    // Files and folders to add, as a drop of them would; then the window comes to the front.
    void opened(const QList<QUrl> &items, const QVariantMap &platformData);

private:
    bool m_registered = false;
};
