#include "batchmode.h"

#include "batchreport.h"
#include "conversionqueue.h"
#include "desktoparguments.h"
#include "files.h"
#include "interruption.h"
#include "nativeurl.h"
#include "parallelrule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Follows one batch from the listing of its items to its summary, and ends the event loop with
// the exit status.
class BatchDriver : public QObject
{
public:
    BatchDriver(ConversionQueue &queue, BatchReport &report) : m_queue(queue), m_report(report)
    {
        JobList *list = m_queue.list();
        BatchRunner *runner = m_queue.runner();
        connect(list, &JobList::expandedAdded, this, [this] {
            if (--m_walks == 0)
                listed();
        });
        // Each listed job's probe, followed from its listing: a job's first info is its probe's
        // answer (an empty one when the file cannot be read).
        connect(list->jobs(), &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) {
                    const auto &jobs = m_queue.list()->jobList();
                    for (int i = first; i <= last && i < jobs.size(); ++i) {
                        Job *job = jobs.at(i).get();
                        m_unprobed.insert(job);
                        connect(job, &Job::infoChanged, this, [this, job] {
                            if (m_unprobed.remove(job))
                                startWhenProbed();
                            disconnect(job, &Job::infoChanged, this, nullptr);
                        });
                    }
                });
        m_probeBound.setSingleShot(true);
        m_probeBound.setInterval(probeBoundMs);
        connect(&m_probeBound, &QTimer::timeout, this, [this] {
            m_unprobed.clear();
            startWhenProbed();
        });
        connect(runner, &BatchRunner::jobStarted, this, [this](Job *job) {
            m_report.started(job);
            for (auto signal : {&Job::progressChanged, &Job::speedChanged, &Job::savingChanged})
                connect(job, signal, this, [this, job] { m_report.progressed(job); });
        });
        connect(runner, &BatchRunner::jobFinished, this, [this](Job *job, Job::State outcome) {
            job->disconnect(this);
            m_report.finished(job, outcome);
            switch (outcome) {
            case Job::State::Done:
                ++m_summary.done;
                break;
            case Job::State::Failed:
                ++m_summary.failed;
                m_summary.failures.append({job->path(), job->message()});
                break;
            case Job::State::Cancelled:
                ++m_summary.cancelled;
                break;
            default:
                break;
            }
        });
        // Nobody is there to answer the window's question: the jobs that fit are converted (none
        // when none fits), and the question is told as a warning.
        connect(runner, &BatchRunner::fitQuestionChanged, this, &BatchDriver::fitAsked, Qt::QueuedConnection);
        connect(
            runner, &BatchRunner::batchFinished, this, [this] { end(); }, Qt::QueuedConnection);
    }

    void begin(const QList<QUrl> &items)
    {
        m_walks = int(items.size());
        // One call per item, as the window's command line does: each expanded like a drop.
        for (const QUrl &item : items)
            m_queue.list()->addExpanded({item});
        if (items.isEmpty())
            listed();
    }

    void leftOut() { m_leftOut = true; }

    void interrupt()
    {
        m_summary.interrupted = true;
        if (m_queue.runner()->isRunning()) {
            if (!m_stopping)
                m_report.stopping();
            m_stopping = true;
            m_queue.runner()->stop();
        } else if (!m_ended) {
            // Still listing or probing: nothing has been written.
            end();
        }
    }

private:
    void listed()
    {
        if (m_summary.interrupted)
            return;
        JobList *list = m_queue.list();
        if (!list->refusal().isEmpty()) {
            m_report.warning(list->refusal());
            m_leftOut = true;
        }
        m_summary.total = list->count();
        if (m_summary.total == 0) {
            end();
            return;
        }
        m_listed = true;
        m_probeBound.start();
        startWhenProbed();
    }

    // The batch starts once every job's probe has answered: the check that the outputs fit counts
    // only jobs whose length is known (the window's user starts after seeing the list; nobody
    // looks at this one). A probe that does not answer (a stalled volume) holds the start back
    // `probeBoundMs` at most.
    void startWhenProbed()
    {
        if (!m_listed || !m_unprobed.isEmpty() || m_started || m_summary.interrupted)
            return;
        m_started = true;
        m_probeBound.stop();
        m_queue.runner()->start();
    }

    void fitAsked()
    {
        BatchRunner *runner = m_queue.runner();
        const QString question = runner->fitQuestion();
        if (question.isEmpty())
            return;
        if (runner->convertFittingTitle().isEmpty()) {
            m_report.warning(question +
                             QStringLiteral(" — ни один файл не помещается, конвертация не начата"));
            runner->dontStart();
        } else {
            m_report.warning(question + QStringLiteral(" — конвертируются те, что помещаются"));
            runner->convertFitting();
        }
    }

    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        if (m_summary.interrupted)
            m_summary.status = Interruption::status;
        else if (m_summary.done == m_summary.total && !m_leftOut)
            m_summary.status = 0;
        else
            m_summary.status = 1;
        m_report.summary(m_summary);
        QCoreApplication::exit(m_summary.status);
    }

    ConversionQueue &m_queue;
    BatchReport &m_report;
    BatchReport::Summary m_summary;
    int m_walks = 0;
    bool m_leftOut = false; // a named item was not listed
    bool m_stopping = false;
    bool m_ended = false;
    bool m_listed = false;
    bool m_started = false;
    QSet<const Job *> m_unprobed;
    QTimer m_probeBound;
    static constexpr int probeBoundMs = 30000;
};

QByteArray absolute(const QByteArray &path)
{
    if (path.startsWith('/'))
        return path;
    return QFile::encodeName(QDir::currentPath()) + '/' + path;
}

int usageError(const QString &what)
{
    std::fprintf(stderr, "tarnel: %s (справка: tarnel --help)\n", what.toLocal8Bit().constData());
    return CommandLine::usageError;
}

} // namespace

namespace BatchMode {

int run(int argc, char *argv[], const CommandLine::Parsed &command)
{
    const CommandLine::BatchOptions &options = command.batch;
    // A reader that went away (`| head`) ends the output, not the batch.
    ::signal(SIGPIPE, SIG_IGN);
    int qtArgc = std::min(argc, 1);
    QCoreApplication app(qtArgc, argv);

    ConversionQueue queue;
    ConversionSettings &settings = *queue.settings();
    settings.setPresetId(options.presetId);
    settings.setTrackChoice(options.track);
    if (!options.outputPath.isEmpty()) {
        const QByteArray folder = absolute(options.outputPath);
        const Files::Kind kind = Files::kind(folder);
        const QString shown = QString::fromLocal8Bit(options.outputPath);
        if (kind == Files::Kind::Missing)
            return usageError(QStringLiteral("папки «%1» нет").arg(shown));
        if (kind != Files::Kind::Folder)
            return usageError(QStringLiteral("«%1» — не папка").arg(shown));
        settings.setOutputDirectory(NativeUrl::fromPath(folder));
    }
    // The window converts one at a time; a batch may run more side by side.
    queue.runner()->setParallelJobs(
        options.jobs > 0 ? options.jobs : autoParallelJobs(settings.preset(), QThread::idealThreadCount()));

    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    BatchReport report(options.json ? BatchReport::Style::Json
                                    : (terminal ? BatchReport::Style::Live : BatchReport::Style::Lines));
    BatchDriver driver(queue, report);
    Interruption::install([&driver] { driver.interrupt(); });

    const DesktopArguments::Result items = DesktopArguments::read(command.items);
    for (const QString &line : items.warnings)
        report.warning(line.startsWith(QLatin1String("tarnel: ")) ? line.mid(8) : line);
    if (!items.warnings.isEmpty())
        driver.leftOut();
    driver.begin(items.items);
    return app.exec();
}

} // namespace BatchMode
