/*
 * Reports a headless batch in one of three styles: compact JSON objects one per line, plain log
 * lines, or a live block of progress bars redrawn in place on a terminal. The batch's driver calls
 * started, progressed, finished, warning, stopping and summary, and each of them branches on
 * m_style. In Live style, m_running holds the jobs shown and m_drawn counts the block's lines on
 * screen; line() erases that block, writes its text and redraws the block, so messages scroll
 * above the bars. Live progress only arms a single-shot timer, so a burst of updates makes one
 * redraw.
 */
#include "batchreport.h"

#include "numbers.h"

#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int redrawMs = 200;

QString outputPath(const Job &job)
{
    return job.outputURL().isLocalFile() ? job.outputURL().toLocalFile() : QString();
}

// Cuts to at most width characters, the last one an ellipsis: "abcdefgh" at width 5 gives "abcd…";
// a width of zero or less gives an empty string.
QString shortened(const QString &text, int width)
{
    if (width <= 0)
        return {};
    return text.size() <= width ? text : text.left(std::max(0, width - 1)) + QStringLiteral("…");
}

} // namespace

BatchReport::BatchReport(Style style, FILE *out, FILE *err, QObject *parent)
    : QObject(parent), m_style(style), m_out(out), m_err(err)
{
    m_redraw.setSingleShot(true);
    m_redraw.setInterval(redrawMs);
    connect(&m_redraw, &QTimer::timeout, this, &BatchReport::draw);
}

// Erases the live block so no stale bars stay on the terminal once the report is gone.
BatchReport::~BatchReport()
{
    if (m_style == Style::Live)
        clearBlock();
}

// Truncates rather than rounds, so 0.999 reads 99 and 100 appears only at the end; NaN or infinity
// reads 0.
int BatchReport::percent(double progress)
{
    if (!std::isfinite(progress))
        return 0;
    return int(std::clamp(std::trunc(progress * 100), 0.0, 100.0));
}

QString BatchReport::bar(double progress, int width)
{
    const double p = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    // Progress 0.42 at width 20 gives round(8.4) = 8 full cells and 12 shaded; the clamp above
    // keeps filled within 0..width.
    const int filled = int(std::round(p * width));
    return QStringLiteral("[") + QString(filled, QChar(0x2588)) + QString(width - filled, QChar(0x2591)) +
           QStringLiteral("]");
}

QString BatchReport::liveLine(const QString &name, double progress, const QString &speed, bool saving,
                              int width)
{
    QString tail;
    if (saving) {
        tail = QStringLiteral("  сохранение на диск…");
    } else {
        // A quarter of the line, kept within 10..30 cells: width 79 gives 19, width 200 gives 30.
        const int barWidth = std::clamp(width / 4, 10, 30);
        tail =
            QStringLiteral("  ") + bar(progress, barWidth) + QStringLiteral(" %1%").arg(percent(progress), 3);
        if (!speed.isEmpty())
            tail += QStringLiteral("  ") + speed;
    }
    // The name gives way first; the bar and the figures stay whole while they fit.
    const int nameWidth = width - int(tail.size());
    // With fewer than 8 columns left for the name, the whole line is cut as one string instead.
    if (nameWidth < 8)
        return shortened(name + tail, width);
    return shortened(name, nameWidth) + tail;
}

QString BatchReport::summaryLine(const Summary &summary)
{
    QString text = QStringLiteral("Готово: %1 из %2, ошибок: %3")
                       .arg(summary.done)
                       .arg(summary.total)
                       .arg(summary.failed);
    if (summary.cancelled > 0)
        text += QStringLiteral(", остановлено: %1").arg(summary.cancelled);
    if (summary.notStarted() > 0)
        text += QStringLiteral(", не начато: %1").arg(summary.notStarted());
    return text;
}

// The column count of m_out's terminal; 80 when m_out is not a terminal or the query fails.
int BatchReport::width() const
{
    winsize size = {};
    if (::ioctl(::fileno(m_out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

void BatchReport::json(const QString &event, QJsonObject object)
{
    object.insert(QStringLiteral("event"), event);
    // Each event is one compact line, flushed at once so a reading process sees it as it happens.
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), m_out);
    std::fflush(m_out);
}

void BatchReport::line(const QString &text, FILE *to)
{
    FILE *file = to ? to : m_out;
    // Erasing before writing and redrawing after keeps the bars below every message, even one sent
    // to m_err.
    if (m_style == Style::Live)
        clearBlock();
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
    std::fflush(file);
    if (m_style == Style::Live)
        draw();
}

void BatchReport::clearBlock()
{
    if (m_drawn == 0)
        return;
    // Carriage return, cursor up m_drawn lines, then erase to the end of the screen.
    const QByteArray up = "\r\x1b[" + QByteArray::number(m_drawn) + "A\x1b[J";
    std::fwrite(up.constData(), 1, size_t(up.size()), m_out);
    std::fflush(m_out);
    m_drawn = 0;
}

void BatchReport::draw()
{
    // Entries are QPointers: a job deleted since it started turns null and is dropped here.
    m_running.removeAll(nullptr);
    clearBlock();
    // One column less than the terminal so a full-width line does not wrap and break the line
    // count; never below 20.
    const int w = std::max(20, width() - 1);
    QByteArray block;
    for (const QPointer<Job> &job : std::as_const(m_running))
        block +=
            liveLine(job->name(), job->progress(), job->speed(), job->isSaving(), w).toLocal8Bit() + '\n';
    std::fwrite(block.constData(), 1, size_t(block.size()), m_out);
    std::fflush(m_out);
    // Recorded so the next clearBlock moves up exactly this many lines.
    m_drawn = int(m_running.size());
}

void BatchReport::warning(const QString &text)
{
    if (m_style == Style::Json)
        json(QStringLiteral("warning"), {{QStringLiteral("message"), text}});
    else
        line(QStringLiteral("tarnel: ") + text, m_err);
}

void BatchReport::stopping()
{
    if (m_style == Style::Json)
        json(QStringLiteral("stopping"), {});
    else
        line(QStringLiteral("tarnel: остановка… (ещё раз Ctrl+C в течение 2 с — выйти сразу)"), m_err);
}

void BatchReport::started(Job *job)
{
    switch (m_style) {
    case Style::Json:
        // Starting at 0 means the Lines style tells its first progress at 10%.
        m_told.insert(job, 0);
        json(QStringLiteral("start"),
             {{QStringLiteral("source"), job->path()}, {QStringLiteral("output"), outputPath(*job)}});
        break;
    case Style::Lines:
        m_told.insert(job, 0);
        line(QStringLiteral("Начато: %1 → %2").arg(job->path(), outputPath(*job)));
        break;
    case Style::Live:
        if (!m_running.contains(job))
            m_running.append(job);
        draw();
        break;
    }
}

void BatchReport::progressed(Job *job)
{
    const int p = percent(job->progress());
    switch (m_style) {
    case Style::Json:
        // An untold job reads -1, so its first percent, even 0, is written; later only changes
        // are.
        if (m_told.value(job, -1) == p)
            return;
        m_told.insert(job, p);
        json(QStringLiteral("progress"), {{QStringLiteral("source"), job->path()},
                                          {QStringLiteral("percent"), p},
                                          {QStringLiteral("speed"), job->speed()}});
        break;
    case Style::Lines:
        // A line every tenth of the way: a log stays readable.
        if (p / 10 <= m_told.value(job, 0) / 10)
            return;
        m_told.insert(job, p);
        line(job->speed().isEmpty()
                 ? QStringLiteral("%1: %2%").arg(job->name()).arg(p)
                 : QStringLiteral("%1: %2%, %3").arg(job->name()).arg(p).arg(job->speed()));
        break;
    case Style::Live:
        // An active timer is not restarted, so steady updates redraw every 200 ms instead of being
        // postponed forever.
        if (!m_redraw.isActive())
            m_redraw.start();
        break;
    }
}

void BatchReport::finished(Job *job, Job::State outcome)
{
    // The job leaves m_running before its line is written, so the redraw inside line() no longer
    // shows its bar.
    m_told.remove(job);
    m_running.removeAll(job);
    const QString output = outputPath(*job);
    switch (outcome) {
    case Job::State::Done:
        if (m_style == Style::Json)
            json(QStringLiteral("done"), {{QStringLiteral("source"), job->path()},
                                          {QStringLiteral("output"), output},
                                          {QStringLiteral("size"), double(job->outputSize())}});
        else
            line(QStringLiteral("Готово: %1 → %2 (%3)")
                     .arg(job->path(), output, Numbers::byteSize(job->outputSize())));
        break;
    case Job::State::Failed:
        if (m_style == Style::Json)
            json(QStringLiteral("failed"),
                 {{QStringLiteral("source"), job->path()}, {QStringLiteral("cause"), job->message()}});
        else
            line(QStringLiteral("Ошибка: %1 — %2").arg(job->path(), job->message()));
        break;
    case Job::State::Cancelled:
        if (m_style == Style::Json)
            json(QStringLiteral("cancelled"), {{QStringLiteral("source"), job->path()}});
        else
            line(QStringLiteral("Остановлено: %1").arg(job->path()));
        break;
    // Not outcomes: nothing is told.
    case Job::State::Waiting:
    case Job::State::Running:
        break;
    }
}

void BatchReport::summary(const Summary &summary)
{
    // Emptied first so the summary lines leave no block redrawn beneath them.
    m_running.clear();
    if (m_style == Style::Json) {
        json(QStringLiteral("summary"), {{QStringLiteral("total"), summary.total},
                                         {QStringLiteral("done"), summary.done},
                                         {QStringLiteral("failed"), summary.failed},
                                         {QStringLiteral("cancelled"), summary.cancelled},
                                         {QStringLiteral("notStarted"), summary.notStarted()},
                                         {QStringLiteral("interrupted"), summary.interrupted},
                                         {QStringLiteral("status"), summary.status}});
        return;
    }
    QString text = summaryLine(summary);
    if (summary.interrupted)
        text += QStringLiteral(" (прервано)");
    line(text);
    // The failures are listed only in the plain styles; JSON carries counts alone.
    for (const Summary::Failure &failure : summary.failures)
        line(QStringLiteral("  %1 — %2").arg(failure.name, failure.cause));
}
