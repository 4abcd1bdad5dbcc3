/*
 * Builds the texts for the job rows: the facts line, the progress and state words, the spoken
 * description, a printable file name, the file count and the progress bar's fill. Pieces are
 * joined with the shared separator. accessibleDescription reuses infoLine together with stateText
 * or savingText, and progressText and stateText share percentText. Every double input is checked
 * for non-finite values before use.
 */
#include "rowtext.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace RowText {

namespace {
const QString separator = QStringLiteral("  \u00B7  ");
}

QString infoLine(const MediaInfo &info, Job::State state, qint64 outputSize, const QLocale &locale)
{
    QStringList pieces;
    // Unknown facts (width 0, no duration, no codec) are left out, so no separator dangles. The
    // output size joins only once the job is done.
    if (info.width >= 1)
        pieces << info.resolution();
    if (info.duration > 0)
        pieces << info.durationText();
    if (!info.videoCodec.isEmpty())
        pieces << info.videoCodec.toUpper();
    if (state == Job::State::Done && outputSize >= 1)
        pieces << QStringLiteral("\u2192 ") + byteSize(outputSize, locale);
    return pieces.join(separator);
}

namespace {

// The whole percentage, truncated; a value that is not a finite number shows as 0.
QString percentText(double progress)
{
    double percent = std::isfinite(progress) ? std::trunc(progress * 100) : 0;
    // Held within ±1e9 so that the cast to qint64 stays in range. For example, 0.375 shows as 37%
    // and -0.5 as -50%.
    percent = std::clamp(percent, -1e9, 1e9);
    return QString::number(qint64(percent)) + QStringLiteral("%");
}

} // namespace

int percent(double progress)
{
    const double p = std::isfinite(progress) ? std::trunc(progress * 100) : 0;
    // Unlike the text, the result is held to 0..100: 1.5 gives 100 and -0.2 gives 0.
    return int(std::clamp(p, 0.0, 100.0));
}

QString progressText(double progress, const QString &speed)
{
    return percentText(progress) + separator + speed;
}

QString stateText(Job::State state, double progress, qint64 outputSize, const QString &message,
                  const QLocale &locale)
{
    switch (state) {
    case Job::State::Waiting:
        return QStringLiteral("В очереди");
    case Job::State::Running:
        return QStringLiteral("Конвертируется, ") + percentText(progress);
    case Job::State::Done:
        return outputSize >= 1 ? QStringLiteral("Готово, ") + byteSize(outputSize, locale)
                               : QStringLiteral("Готово");
    case Job::State::Failed:
        return message.isEmpty() ? QStringLiteral("Ошибка") : QStringLiteral("Ошибка: ") + message;
    case Job::State::Cancelled:
        return QStringLiteral("Остановлено");
    }
    // Reached only for a value outside the listed states.
    return {};
}

QString accessibleDescription(const MediaInfo &info, Job::State state, double progress, qint64 outputSize,
                              const QString &message, bool saving, const QLocale &locale)
{
    // The facts without the output size, which the state already tells.
    const QString facts = infoLine(info, Job::State::Waiting, 0, locale);
    const QString status = saving && state == Job::State::Running
                               ? savingText()
                               : stateText(state, progress, outputSize, message, locale);
    if (facts.isEmpty())
        return status;
    // A status that ends in an ellipsis, as savingText does, is followed by a space rather than ".
    // ".
    return status + (status.endsWith(QChar(u'…')) ? QStringLiteral(" ") : QStringLiteral(". ")) + facts;
}

QString visibleName(const QString &name)
{
    QString shown;
    shown.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20)
            shown += QChar(char16_t(0x2400 + u)); // the Control Pictures block: ␊ for a line feed
        else if (u == 0x7f)
            shown += QChar(char16_t(0x2421)); // ␡
        else if (u >= 0x80 && u < 0xa0)
            shown += QChar(char16_t(0xfffd)); // C1 controls have no picture of their own
        else if (u == 0x2028 || u == 0x2029)
            shown += QChar(char16_t(0x21b5)); // ↵ for the Unicode line and paragraph separators
        else
            shown += c;
    }
    return shown;
}

QString fileCount(qint64 count)
{
    // Number forms come from the application's catalogue; without it the text reads as written.
    if (count < 0 || count > std::numeric_limits<int>::max())
        return QStringLiteral("%1 файлов").arg(count);
    return QCoreApplication::translate("RowText", "%n файлов", "the number of jobs in the list, under it",
                                       int(count));
}

double barFraction(double progress)
{
    if (!std::isfinite(progress))
        return 0;
    return std::clamp(progress, 0.0, 1.0);
}

double fillWidth(double trackWidth, double progress)
{
    const double width = std::isfinite(trackWidth) ? std::max(trackWidth, 0.0) : 0.0;
    // A track 200 wide at progress 0.37 fills 74. At progress 0, or with a non-finite track, the
    // fill is still 4.
    return std::max(4.0, width * barFraction(progress));
}

QString savingText()
{
    return QStringLiteral("Сохранение на диск…");
}

} // namespace RowText
