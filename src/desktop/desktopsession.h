#pragma once

#include "desktopentry.h"
#include "desktopnotifications.h"
#include "launcherentry.h"
#include "sleepinhibitor.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

class ApplicationService;
class ConversionQueue;
class Job;
class QQmlApplicationEngine;
class QWindow;

// How a batch ended, counted over the jobs it converted or cancelled.
struct BatchOutcome
{
    int total = 0;
    int done = 0;
    int failed = 0;
    int cancelled = 0;
    QUrl lastOutput; // the output of the batch's last done job; none if no job was done
};

// The window's life on the desktop while a batch runs: the system is kept awake, the dock shows
// the batch's progress, and a batch that ends while the window is not the active one is announced
// with a notification that can show the last output.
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

    // Joins the engine's window and its queue: adds `items` (the files and folders named on the
    // command line) as a drop of them would and follows the queue's batches. None when the
    // engine has no window or queue.
    static std::unique_ptr<DesktopSession> attach(QQmlApplicationEngine &engine, const QList<QUrl> &items);

    // Takes the files of later starts in this session (Open) and their requests to show the
    // window (Activate) from `service`.
    void serve(ApplicationService &service);

    // Adds `items` as a drop of them would: each by its own add, in order; folders are walked in
    // the background.
    void open(const QList<QUrl> &items);
    // Shows the window and asks for the focus; `activationToken` is the one the starting
    // desktop gave the launch, when it gave one.
    void bringToFront(const QString &activationToken = {});

    // The notice for a finished batch.
    static DesktopNotifications::Notice notice(const BatchOutcome &outcome);

    const SleepInhibitor &inhibitor() const { return m_inhibitor; }

private:
    void batchStarted();
    void batchEnded();
    void jobChanged(qsizetype index);
    void progressMoved();
    void showProgress();

    QPointer<ConversionQueue> m_queue;
    QPointer<QWindow> m_window;
    SleepInhibitor m_inhibitor;
    LauncherEntry m_launcher;
    DesktopNotifications m_notifications;

    struct Tracked
    {
        QPointer<Job> job;
        bool finished = false;
    };
    bool m_following = false;
    QList<Tracked> m_batch;
    // Kept as the jobs report, so that no report walks the whole batch.
    QList<qsizetype> m_running; // the batch's jobs converting now
    qint64 m_finishedCount = 0;
    qint64 m_goneCount = 0;  // jobs that went away before they finished
    QTimer m_progressUpdate; // the dock's next update
    BatchOutcome m_outcome;
};
