#include "desktopsession.h"

#include "applicationservice.h"
#include "conversionqueue.h"
#include "job.h"
#include "launchfeedback.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QWindow>


DesktopSession::DesktopSession(ConversionQueue *queue, QWindow *window, QObject *parent)
    : QObject(parent), m_queue(queue), m_window(window), m_inhibitor(inhibitReason)
{
    m_progressUpdate.setSingleShot(true);
    m_progressUpdate.setInterval(0);
    connect(&m_progressUpdate, &QTimer::timeout, this, &DesktopSession::showProgress);
    // Made (or found) before the runner's events are followed here: it hears of a batch's end
    // first, so it is already looking at the batch's volumes when the notice is decided.
    m_eject = StickEject::of(queue);
    if (m_eject) {
        connect(m_eject, &StickEject::lookEnded, this, &DesktopSession::ejectLookEnded);
        connect(m_eject, &StickEject::ejectEnded, this, &DesktopSession::ejectEnded);
    }
    connect(&m_notifications, &DesktopNotifications::ejectAsked, this, &DesktopSession::ejectAsked);
    m_ejectLookWait.setSingleShot(true);
    m_ejectLookWait.setInterval(ejectLookWaitMs);
    connect(&m_ejectLookWait, &QTimer::timeout, this, &DesktopSession::sendBatchNotice);
    BatchRunner *runner = queue->runner();
    connect(runner, &BatchRunner::batchStarted, this, &DesktopSession::batchStarted);
    connect(runner, &BatchRunner::jobStarted, this, &DesktopSession::jobStarted);
    connect(runner, &BatchRunner::jobFinished, this, &DesktopSession::jobFinished);
    connect(runner, &BatchRunner::jobLeft, this, &DesktopSession::jobLeft);
    connect(runner, &BatchRunner::batchFinished, this, &DesktopSession::batchFinished);
}

// Leaving with a batch running (the application quits): the inhibitor and the dock entry give
// back what they hold as they go.
DesktopSession::~DesktopSession() = default;

void DesktopSession::prepareApplication()
{
    QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopEntry::id));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(
        QString::fromLatin1(DesktopEntry::id),
        QIcon(QStringLiteral(":/org/tarnel/icons/%1.svg").arg(QLatin1String(DesktopEntry::id)))));
}

void DesktopSession::serve(ApplicationService &service)
{
    connect(&service, &ApplicationService::activated, this, &DesktopSession::bringToFront);
    connect(&service, &ApplicationService::opened, this, [this](const QList<QUrl> &items, const QVariantMap &data) {
        open(items);
        bringToFront(data);
    });
}

void DesktopSession::open(const QList<QUrl> &items)
{
    if (!m_queue)
        return;
    for (const QUrl &item : items)
        m_queue->list()->addExpanded({item});
}

void DesktopSession::bringToFront(const QVariantMap &platformData)
{
    if (m_window)
        LaunchFeedback::activate(m_window, platformData);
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

DesktopNotifications::Notice DesktopSession::ejectNotice(const UDisks::EjectResult &result, bool again)
{
    DesktopNotifications::Notice notice;
    if (result.ejected == UDisks::Ejected::Done) {
        notice.summary = UDisks::ejectText(result); // «Флешку можно вынимать»
        notice.category = QStringLiteral("device.removed");
    } else {
        notice.summary = QStringLiteral("Флешку не извлечь");
        notice.body = UDisks::ejectText(result);
        notice.failure = true;
        notice.category = QStringLiteral("device.error");
        notice.offersEject = again;
    }
    return notice;
}

void DesktopSession::batchStarted(int jobs)
{
    if (jobs == 0)
        return; // nothing to convert: the batch ends at once
    m_following = true;
    m_total = jobs;
    m_finishedCount = 0;
    m_started.clear();
    m_converted.clear();
    m_inhibitor.acquire();
    showProgress();
}

void DesktopSession::jobStarted(Job *job)
{
    if (!m_following)
        return;
    m_started.append(job);
    // Only the jobs converting now report their progress.
    connect(job, &Job::progressChanged, this, &DesktopSession::progressMoved);
    // Once its output is being saved it counts as whole, until it finishes.
    connect(job, &Job::savingChanged, this, [this, job] {
        if (job->isSaving())
            m_converted.insert(job);
        progressMoved();
    });
    progressMoved();
}

void DesktopSession::jobFinished(Job *job)
{
    if (!m_following)
        return;
    if (m_started.removeOne(job))
        job->disconnect(this);
    m_converted.remove(job);
    ++m_finishedCount;
    progressMoved();
}

void DesktopSession::jobLeft()
{
    if (!m_following)
        return;
    --m_total; // taken out of the list before its turn
    progressMoved();
}

void DesktopSession::progressMoved()
{
    // Once per turn of the event loop: a stop cancels every waiting job in one turn.
    if (m_following && !m_progressUpdate.isActive())
        m_progressUpdate.start();
}

void DesktopSession::showProgress()
{
    if (!m_following || m_total <= 0)
        return;
    double sum = double(m_finishedCount);
    for (const QPointer<Job> &job : std::as_const(m_started)) {
        if (job && job->state() == Job::State::Running)
            sum += m_converted.contains(job.data()) ? 1.0 : job->progress();
    }
    m_launcher.show(sum / m_total, m_total - m_finishedCount);
}

void DesktopSession::batchFinished(const BatchOutcome &outcome)
{
    if (!m_following)
        return;
    if (m_progressUpdate.isActive()) {
        m_progressUpdate.stop();
        showProgress(); // where the batch ended, before the dock is cleared
    }
    m_following = false;
    for (const QPointer<Job> &job : std::as_const(m_started))
        if (job)
            job->disconnect(this);
    m_started.clear();
    m_converted.clear();
    m_inhibitor.release();
    m_launcher.clear();

    m_batchNotice.reset();
    m_ejectLookWait.stop();
    const bool watched = m_window && m_window->isActive();
    if (watched || outcome.total <= 0)
        return;
    m_batchNotice = notice(outcome);
    // Whether the eject is offered is known once the batch's volumes have been looked at.
    if (m_eject && m_eject->looking())
        m_ejectLookWait.start();
    else
        sendBatchNotice();
}

void DesktopSession::sendBatchNotice()
{
    if (!m_batchNotice)
        return;
    m_ejectLookWait.stop();
    DesktopNotifications::Notice notice = *m_batchNotice;
    notice.offersEject = m_eject && m_eject->offered();
    m_notifications.show(notice);
    // Sent again only if a late look offers the eject.
    if (notice.offersEject || !m_eject || !m_eject->looking())
        m_batchNotice.reset();
}

void DesktopSession::ejectLookEnded()
{
    if (!m_batchNotice)
        return;
    if (m_ejectLookWait.isActive() || (m_eject && m_eject->offered()))
        sendBatchNotice();
    else
        m_batchNotice.reset();
}

void DesktopSession::ejectAsked()
{
    if (!m_eject)
        return;
    if (!m_eject->offered() && !m_eject->ejecting()) {
        // Taken away already by the window's button (a refusal leaves it offered): said again.
        if (!m_eject->status().isEmpty())
            m_notifications.show(ejectNotice({UDisks::Ejected::Done, {}}, false));
        return;
    }
    m_eject->eject();
    m_ejectAsked = m_ejectAsked || m_eject->ejecting();
}

void DesktopSession::ejectEnded(const UDisks::EjectResult &result)
{
    // An eject from the window's button is told by the window.
    if (!m_ejectAsked)
        return;
    m_ejectAsked = false;
    m_notifications.show(ejectNotice(result, m_eject && m_eject->offered()));
}
