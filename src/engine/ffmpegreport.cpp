/*
 * Sorts each line ffmpeg writes on its error output into progress or error text as it comes, and
 * after ffmpeg exits turns what was kept into a failure for the user. Only add writes the tail and
 * the read or write findings; afterFailedExit, afterCleanExit and shownLines only read them, so
 * they give a full answer only after the last line was added. Where ffmpeg was given a link for
 * the source, the link's path in the kept lines is replaced by the source's own path before the
 * user sees them.
 */
#include "ffmpegreport.h"

#include "conversionrun.h"
#include "failuremessage.h"
#include "numbers.h"

#include <QtGlobal>

#include <csignal>

namespace {

// At most this many read or write failures are kept: the first ones name the cause.
constexpr qsizetype maxFindings = 12;

// Only lower-case letters, digits and underscores: an error line such as "Error opening a=b" has
// spaces and capitals before its "=", so it stays error text.
bool isProgressKey(QByteArrayView key)
{
    if (key.isEmpty())
        return false;
    for (char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

} // namespace

FfmpegReport::FfmpegReport(double durationSeconds, QString output)
    : m_duration(durationSeconds), m_output(std::move(output))
{
}

FfmpegReport::Update FfmpegReport::add(const QByteArray &raw)
{
    Update update;
    const QByteArray line = raw.trimmed();
    if (line.isEmpty())
        return update;
    // A line that begins with "=" has no key and is error text.
    const qsizetype equals = line.indexOf('=');
    if (equals > 0 && isProgressKey(QByteArrayView(line).first(equals))) {
        const QByteArrayView key = QByteArrayView(line).first(equals);
        const QByteArrayView value = QByteArrayView(line).sliced(equals + 1);
        if (key == "out_time_ms") {
            if (m_duration > 0) {
                if (const std::optional<double> v = Numbers::parseDouble(value))
                    update.progress = qBound(0.0, *v / 1000000.0 / m_duration, 1.0);
            }
        } else if (key == "speed") {
            update.speed = QString::fromUtf8(value.toByteArray().trimmed());
        }
        // A progress line never reaches the tail or the findings, whatever its key.
        return update;
    }
    const QString text = QString::fromUtf8(line);
    m_tail.add(text);
    // Every line is looked at as it comes: a write failure may be followed by more lines than
    // the tail keeps.
    if (FfmpegErrors::find(text, m_output) && m_ioFindings.size() < maxFindings)
        m_ioFindings.append(text);
    return update;
}

FfmpegReport::Failure FfmpegReport::afterFailedExit(int exitCode, bool crashed, const Names &names,
                                                    QStringList *shownLines) const
{
    // The line that names the cause, in the user's terms: the destination, never the hidden file.
    // A source whose name Qt cannot represent was given as a link: speak of the source itself.
    QStringList lines = m_tail.lines();
    if (names.sourceArgument != names.source)
        lines.replaceInStrings(names.sourceArgument, names.source);
    *shownLines = lines;
    QString signal;
    // A SIGXFSZ crash is turned into the text of the EFBIG error line, so the message and the
    // size-limit check below treat both alike. After SIGKILL or SIGTERM, or a plain exit, the
    // error lines name the cause instead.
    if (crashed && exitCode == SIGXFSZ)
        signal = QStringLiteral("File too large"); // the size limit, told below like EFBIG
    else if (crashed && exitCode != SIGKILL && exitCode != SIGTERM)
        signal = ConversionRun::signalText(exitCode);
    const QStringList cause = signal.isEmpty() ? lines : QStringList{signal};
    Failure failure;
    failure.message = FailureMessage::fromErrorLines(cause, names.source, names.destination, m_output);
    // When no line gave a message: the signal's text after a crash, otherwise the exit code, e.g.
    // exit 1 gives "код 1".
    if (failure.message.isEmpty())
        failure.message = crashed ? ConversionRun::signalText(exitCode)
                                  : QStringLiteral("код ") + QString::number(exitCode);
    failure.sizeLimit = cause.join(QLatin1Char('\n')).contains(QLatin1String("File too large"));
    return failure;
}

QStringList FfmpegReport::shownLines(const Names &names) const
{
    const QStringList tail = m_tail.lines();
    QStringList lines;
    // Findings already in the tail, or already taken, are left out, so each line is shown once.
    for (const QString &finding : m_ioFindings) {
        if (!tail.contains(finding) && !lines.contains(finding))
            lines << finding;
    }
    lines << tail;
    if (names.sourceArgument != names.source)
        lines.replaceInStrings(names.sourceArgument, names.source);
    return lines;
}

FfmpegReport::Failure FfmpegReport::afterCleanExit(const Names &names) const
{
    Failure failure;
    // The findings are looked at oldest first; the first whose cause fails the conversion by
    // itself decides, and with none the failure stays empty.
    for (const QString &line : m_ioFindings) {
        const std::optional<FfmpegErrors::Finding> f = FfmpegErrors::find(line, m_output);
        if (!f || !FfmpegErrors::fails(f->cause))
            continue;
        switch (f->cause) {
        case FfmpegErrors::Cause::ReadFailed:
            failure.message = QStringLiteral("ошибка чтения источника: ") + names.sourceName;
            break;
        case FfmpegErrors::Cause::WriteFailed:
            failure.message = QStringLiteral("ошибка записи: ") + names.destinationName;
            break;
        default:
            failure.message =
                FailureMessage::fromErrorLines({f->line}, names.source, names.destination, m_output);
            break;
        }
        failure.sizeLimit = f->cause == FfmpegErrors::Cause::SizeLimit;
        break;
    }
    return failure;
}
