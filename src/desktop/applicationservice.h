#pragma once

#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>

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

    // Claims the name; when another process has it, hands it the items (Open, or Activate when
    // there are none) with the launch's startup token, and says so. `items` is asked only then,
    // at most once.
    Start start(const std::function<QList<QUrl>()> &items);

    // Without claiming the name: hands `items` to the process that owns it. HandedOver, or Alone
    // when no process owns it or the owner did not answer (then it drops the hand-over when it
    // wakes: see Open).
    Start handOver(const QList<QUrl> &items);

    // Whether this process can show a window at all: a display to open it on (or a platform that
    // needs none). Without one a start can still hand its files over.
    static bool canShowWindow();

    // The desktop's data of this launch (its startup-notification id and activation token, as
    // LaunchFeedback captured them at start): handed to the running application with the items.
    static QVariantMap launchData();

    // How long a second start waits for the running application's answer. The call carries the
    // time until which the owner may still take it (`answerByKey`, milliseconds since the epoch):
    // `answerMargin` before the caller gives up, so its answer has time to arrive. A later
    // call, queued in an owner that hung meanwhile, is refused: the caller has opened a window of
    // its own with those files.
    static constexpr int callTimeout = 15000;
    static constexpr int answerMargin = 3000;
    static constexpr char answerByKey[] = "tarnel-answer-by";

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
    enum class Claim { Owned, Taken, NoBus };
    Claim claim();
    enum class Call { Answered, NoOwner, Unanswered };
    Call call(const QList<QUrl> &items);
    // True (and the call answered with an error) when the caller of this D-Bus call has given up.
    bool givenUp(const QVariantMap &platformData);

    bool m_registered = false;
};
