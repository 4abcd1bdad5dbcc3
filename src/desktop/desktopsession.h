#pragma once

#include "batchoutcome.h"
#include "desktopentry.h"
#include "desktopnotifications.h"
#include "launcherentry.h"
#include "sleepinhibitor.h"
#include "stickeject.h"
#include "udisks.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

class ApplicationService;
class ConversionQueue;
class Job;
class QWindow;

// The window's life on the desktop while a batch runs: the system is kept awake, the dock shows
// the batch's progress (all its jobs together, also jobs converting side by side), and a batch that
// ends while the window is not the active one is announced with a notification that can show the
// last output and, when the batch wrote to a stick that can be taken away, eject it (the window's
// own eject, StickEject); what came of that eject is told by a notice of its own. Follows the batch
// by the runner's events.
class DesktopSession : public QObject
{
    Q_OBJECT

public:
    static inline const QString inhibitReason = QStringLiteral("Идёт конвертация видео");

    DesktopSession(ConversionQueue *queue, QWindow *window, QObject *parent = nullptr);
    ~DesktopSession() override;

    // The application's desktop identity (its desktop entry, which is also its Wayland
    // application id) and its window icon. Call once the application object exists.
    static void prepareApplication();

    // Takes the files of later starts in this session (Open) and their requests to show the
    // window (Activate) from `service`.
    void serve(ApplicationService &service);

    // Adds `items` as a drop of them would: each by its own add, in order; folders are walked in
    // the background.
    void open(const QList<QUrl> &items);
    // Shows the window and asks for the focus on behalf of the launch `platformData` describes
    // (its startup id or activation token, when the desktop gave one); ends that launch's
    // feedback once the window shows.
    void bringToFront(const QVariantMap &platformData = {});

    // The notice for a finished batch.
    static DesktopNotifications::Notice notice(const BatchOutcome &outcome);
    // The notice that tells what came of an eject asked for from a notice; `again`: it can be
    // tried again.
    static DesktopNotifications::Notice ejectNotice(const UDisks::EjectResult &result, bool again);

    // How long the batch's notice waits for its volumes to be looked at (whether to offer the
    // eject); a look that ends later offers it on the notice then.
    static constexpr int ejectLookWaitMs = 3000;

    const SleepInhibitor &inhibitor() const { return m_inhibitor; }

private:
    void batchStarted(int jobs);
    void jobStarted(Job *job);
    void jobFinished(Job *job);
    void jobLeft();
    void batchFinished(const BatchOutcome &outcome);
    void progressMoved();
    void showProgress();
    void sendBatchNotice();
    void ejectLookEnded();
    void ejectAsked();
    void ejectEnded(const UDisks::EjectResult &result);

    QPointer<ConversionQueue> m_queue;
    QPointer<QWindow> m_window;
    SleepInhibitor m_inhibitor;
    LauncherEntry m_launcher;
    DesktopNotifications m_notifications;
    QPointer<StickEject> m_eject;
    std::optional<DesktopNotifications::Notice> m_batchNotice; // the last batch's, until it is sent
    QTimer m_ejectLookWait;     // the batch's notice waits for its volumes so long at most
    bool m_ejectAsked = false;  // the eject under way was asked for from a notice

    bool m_following = false;
    qint64 m_total = 0;         // the batch's jobs still to be converted or converted
    qint64 m_finishedCount = 0; // of them, those finished
    // The jobs started and not finished: converting (one, or several side by side), or converted
    // and their output being saved while the next converts (each counts as whole then).
    QList<QPointer<Job>> m_started;
    QSet<const Job *> m_converted; // of them, those whose output has begun to be saved
    QTimer m_progressUpdate;    // the dock's next update
};
