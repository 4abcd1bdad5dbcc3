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

QString progressText(double progress, const QString &speed)
{
    // A value that is not a finite number shows as 0 rather than as garbage.
    double percent = std::isfinite(progress) ? std::trunc(progress * 100) : 0;
    percent = std::clamp(percent, -1e9, 1e9);
    return QString::number(qint64(percent)) + QStringLiteral("%") + separator + speed;
}

QString fileCount(qint64 count)
{
    // Number forms come from the application's catalogue; without it the text reads as written.
    if (count < 0 || count > std::numeric_limits<int>::max())
        return QStringLiteral("%1 файлов").arg(count);
    return QCoreApplication::translate("RowText", "%n файлов", "the number of jobs in the list, under it",
                                       int(count));
}

QString byteSize(qint64 bytes, const QLocale &locale)
{
    return locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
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
    return std::max(4.0, width * barFraction(progress));
}

} // namespace RowText

QString RowFormat::infoLine(const MediaInfo &info, Job::State state, qint64 outputSize) const
{
    return RowText::infoLine(info, state, outputSize);
}

QString RowFormat::progressText(double progress, const QString &speed) const
{
    return RowText::progressText(progress, speed);
}

QString RowFormat::fileCount(qint64 count) const
{
    return RowText::fileCount(count);
}

double RowFormat::fillWidth(double trackWidth, double progress) const
{
    return RowText::fillWidth(trackWidth, progress);
}
