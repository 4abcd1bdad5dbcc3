#include "outputestimate.h"

#include <cmath>

namespace OutputEstimate {

namespace {

QString valueOf(const QStringList &args, const QString &option)
{
    const qsizetype at = args.indexOf(option);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

// Container overhead: MP4 and MPEG program streams stay under 3 % at these rates (packet
// headers, padding of 2048-byte packs, the index), plus a fixed part for headers.
constexpr double overhead = 1.05;
constexpr qint64 fixedBytes = 1024 * 1024;

} // namespace

std::optional<qint64> bitsPerSecond(const QString &rate)
{
    QString text = rate.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    double factor = 1;
    const QChar unit = text.back().toLower();
    if (unit == QLatin1Char('k') || unit == QLatin1Char('m')) {
        factor = unit == QLatin1Char('k') ? 1e3 : 1e6;
        text.chop(1);
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || value <= 0)
        return std::nullopt;
    return qint64(std::llround(value * factor));
}

std::optional<qint64> maxOutputBytes(const Preset &preset, double seconds, bool withAudio)
{
    if (seconds <= 0)
        return std::nullopt;
    qint64 bits = 0;
    if (preset.hasVideo) {
        // A cap on the rate bounds the size; a target rate without a cap (ABR) holds on average.
        QString video = valueOf(preset.args, QStringLiteral("-maxrate"));
        if (video.isEmpty())
            video = valueOf(preset.args, QStringLiteral("-b:v"));
        const std::optional<qint64> rate = bitsPerSecond(video);
        if (!rate)
            return std::nullopt;
        bits += *rate;
    }
    if (withAudio || !preset.hasVideo) {
        const std::optional<qint64> rate = bitsPerSecond(valueOf(preset.args, QStringLiteral("-b:a")));
        if (!rate)
            return std::nullopt;
        bits += *rate;
    }
    return qint64(std::ceil(double(bits) * seconds / 8 * overhead)) + fixedBytes;
}

} // namespace OutputEstimate
