#include "desktopsession.h"

#include "applicationservice.h"
#include "conversionqueue.h"
#include "job.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QWindow>


DesktopSession::DesktopSession(ConversionQueue *queue, QWindow *window, QObject *parent)
    : QObject(parent), m_queue(queue), m_window(window), m_inhibitor(inhibitReason)
{
    m_progressUpdate.setSingleShot(true);
    m_progressUpdate.setInterval(0);
    connect(&m_progressUpdate, &QTimer::timeout, this, &DesktopSession::showProgress);
    connect(queue, &ConversionQueue::isRunningChanged, this, [this] {
        if (m_queue && m_queue->isRunning())
            batchStarted();
        else
            batchEnded();
    });
    if (queue->isRunning())
        batchStarted();
}

DesktopSession::~DesktopSession()
{
    // Leaving with a batch running (the application quits): the inhibitor and the dock entry
    // give back what they hold as they go.
    for (const Tracked &tracked : std::as_const(m_batch))
        if (tracked.job)
            tracked.job->disconnect(this);
}

void DesktopSession::prepareApplication()
{
    QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopEntry::id));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(
        QString::fromLatin1(DesktopEntry::id),
        QIcon(QStringLiteral(":/org/tarnel/icons/%1.svg").arg(QLatin1String(DesktopEntry::id)))));
}

std::unique_ptr<DesktopSession> DesktopSession::attach(QQmlApplicationEngine &engine, const QList<QUrl> &items)
{
    const QList<QObject *> roots = engine.rootObjects();
    auto *window = roots.isEmpty() ? nullptr : qobject_cast<QWindow *>(roots.first());
    auto *queue = window ? window->findChild<ConversionQueue *>() : nullptr;
    if (!queue)
        return nullptr;
    auto session = std::make_unique<DesktopSession>(queue, window);
    session->open(items);
    return session;
}

void DesktopSession::serve(ApplicationService &service)
{
    connect(&service, &ApplicationService::activated, this, &DesktopSession::bringToFront);
    connect(&service, &ApplicationService::opened, this, [this](const QList<QUrl> &items, const QString &token) {
        open(items);
        bringToFront(token);
    });
}

void DesktopSession::open(const QList<QUrl> &items)
{
    if (!m_queue)
        return;
    for (const QUrl &item : items)
        m_queue->addExpanded({item});
}

void DesktopSession::bringToFront(const QString &activationToken)
{
    if (!m_window)
        return;
    // Wayland's compositor hands the focus over only with the token of the launch that asked
    // for it; Qt's xdg-shell reads it from XDG_ACTIVATION_TOKEN when the window asks to be
    // activated. On X11 the window manager decides (it may mark the window as asking for
    // attention instead).
    if (!activationToken.isEmpty() && QGuiApplication::platformName() == QLatin1String("wayland"))
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

DesktopNotifications::Notice DesktopSession::notice(const BatchOutcome &outcome)
{
    DesktopNotifications::Notice notice;
    if (outcome.cancelled > 0)
        notice.summary = QStringLiteral("Конвертация остановлена");
    else if (outcome.failed > 0)
        notice.summary = QStringLiteral("Конвертация завершена с ошибками");
    else
        notice.summary = QStringLiteral("Конвертация завершена");

    QStringList counts{QStringLiteral("Готово: %1 из %2").arg(outcome.done).arg(outcome.total)};
    if (outcome.failed > 0)
        counts << QStringLiteral("Ошибок: %1").arg(outcome.failed);
    if (outcome.cancelled > 0)
        counts << QStringLiteral("Отменено: %1").arg(outcome.cancelled);
    QStringList lines{counts.join(QStringLiteral(" · "))};
    if (outcome.lastOutput.isValid())
        lines << QStringLiteral("Последний файл: %1")
                     .arg(QFileInfo(outcome.lastOutput.toLocalFile()).fileName());
    notice.body = lines.join(QLatin1Char('\n'));
    notice.file = outcome.lastOutput;
    notice.failure = outcome.failed > 0;
    return notice;
}

void DesktopSession::batchStarted()
{
    if (m_following)
        return;
    m_batch.clear();
    m_running.clear();
    m_finishedCount = 0;
    m_goneCount = 0;
    m_outcome = {};
    // The batch converts the jobs waiting now; jobs added later wait for the next one.
    for (const auto &job : m_queue->jobList()) {
        if (job->state() != Job::State::Waiting)
            continue;
        const qsizetype index = m_batch.size();
        m_batch.append({job.get(), false});
        // Each job reports for itself: a stopped batch of many jobs changes them all at once.
        connect(job.get(), &Job::stateChanged, this, [this, index] {
            jobChanged(index);
            progressMoved();
        });
        connect(job.get(), &QObject::destroyed, this, [this, index] {
            if (!m_batch.at(index).finished)
                ++m_goneCount; // taken out of the list before its turn
        });
    }
    if (m_batch.isEmpty())
        return; // nothing to convert: the batch ends at once
    m_following = true;
    m_inhibitor.acquire();
    showProgress();
}

void DesktopSession::jobChanged(qsizetype index)
{
    Tracked &tracked = m_batch[index];
    if (!tracked.job || tracked.finished)
        return;
    const Job::State state = tracked.job->state();
    // Only the jobs converting now report their progress.
    if (state == Job::State::Running && !m_running.contains(index)) {
        m_running.append(index);
        connect(tracked.job, &Job::progressChanged, this, &DesktopSession::progressMoved,
                Qt::UniqueConnection);
    } else if (state != Job::State::Running && m_running.removeOne(index)) {
        disconnect(tracked.job, &Job::progressChanged, this, &DesktopSession::progressMoved);
    }
    if (!tracked.job->isFinished())
        return;
    tracked.finished = true;
    ++m_finishedCount;
    switch (state) {
    case Job::State::Done:
        ++m_outcome.done;
        m_outcome.lastOutput = tracked.job->outputURL();
        break;
    case Job::State::Failed:
        ++m_outcome.failed;
        break;
    default:
        ++m_outcome.cancelled;
        break;
    }
}

void DesktopSession::progressMoved()
{
    // Once per turn of the event loop: a stop cancels every waiting job in one turn.
    if (m_following && !m_progressUpdate.isActive())
        m_progressUpdate.start();
}

void DesktopSession::showProgress()
{
    if (!m_following)
        return;
    const qint64 total = m_batch.size() - m_goneCount;
    if (total <= 0)
        return;
    double sum = m_finishedCount;
    for (qsizetype index : std::as_const(m_running)) {
        const Job *job = m_batch.at(index).job;
        if (job && job->state() == Job::State::Running)
            sum += job->progress();
    }
    m_launcher.show(sum / total, total - m_finishedCount);
}

void DesktopSession::batchEnded()
{
    if (!m_following)
        return;
    // States set in the same turn as the end of the batch.
    for (qsizetype index = 0; index < m_batch.size(); ++index)
        jobChanged(index);
    if (m_progressUpdate.isActive()) {
        m_progressUpdate.stop();
        showProgress(); // where the batch ended, before the dock is cleared
    }
    m_following = false;
    for (const Tracked &tracked : std::as_const(m_batch))
        if (tracked.job)
            tracked.job->disconnect(this);
    m_batch.clear();
    m_running.clear();
    m_inhibitor.release();
    m_launcher.clear();

    m_outcome.total = m_outcome.done + m_outcome.failed + m_outcome.cancelled;
    const bool watched = m_window && m_window->isActive();
    if (!watched && m_outcome.total > 0)
        m_notifications.show(notice(m_outcome));
}
