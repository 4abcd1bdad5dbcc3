#include "mediainfo.h"

#include "files.h"
#include "numbers.h"
#include "process.h"
#include "tools.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

size_t qHash(const AudioTrack &track, size_t seed)
{
    return qHashMulti(seed, track.id, track.language, track.title, track.channels);
}

namespace {

// A JSON number counts as an integer only when it is a whole number.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15)
        return std::nullopt;
    return qint64(d);
}

QString text(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

} // namespace

QString MediaInfo::resolution() const
{
    if (width < 1)
        return QStringLiteral("—");
    return QString::number(width) + QChar(0x00D7) + QString::number(height);
}

QString MediaInfo::durationText() const
{
    if (!(duration > 0))
        return QStringLiteral("—");
    // Beyond this no real source lasts; it keeps the conversion to an integer defined.
    const double rounded = std::round(std::min(duration, 9.0e15));
    const qint64 s = qint64(rounded);
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (s < 3600)
        return QString::number(s / 60) + QLatin1Char(':') + two(s % 60);
    return QString::number(s / 3600) + QLatin1Char(':') + two((s % 3600) / 60) + QLatin1Char(':') + two(s % 60);
}

QStringList MediaInfo::probeArguments(const QString &path)
{
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-show_entries"),
            QStringLiteral("format=duration:stream=index,codec_type,codec_name,width,height,channels:stream_tags="
                           "language,title"),
            QStringLiteral("-of"),
            QStringLiteral("json"),
            path};
}

MediaInfo MediaInfo::probe(const QString &path)
{
    return probe(QFile::encodeName(path));
}

MediaInfo MediaInfo::probe(const QByteArray &nativePath)
{
    const std::optional<QString> ffprobe = Tools::ffprobe();
    if (!ffprobe)
        return {};
    // A relative path could begin with "-" and be read as an option; sources are absolute.
    QByteArray absolute = nativePath;
    if (!absolute.startsWith('/'))
        absolute = QFile::encodeName(QFileInfo(QFile::decodeName(nativePath)).absoluteFilePath());
    const Files::ArgumentPath argument(absolute);
    const ProcessResult result = Processes::run(*ffprobe, probeArguments(argument.text()),
                                                std::chrono::milliseconds(probeTimeoutMs), Processes::Priority::Background);
    if (!result.started || result.timedOut || result.abandoned)
        return {};
    return fromJson(result.standardOutput);
}

MediaInfo MediaInfo::fromJson(const QByteArray &json)
{
    MediaInfo info;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return info;
    const QJsonObject root = document.object();

    const QJsonValue format = root.value(QLatin1String("format"));
    if (format.isObject()) {
        const QJsonValue duration = format.toObject().value(QLatin1String("duration"));
        if (duration.isString()) {
            if (const auto seconds = Numbers::parseDouble(QStringView(duration.toString())))
                info.duration = *seconds;
        }
    }

    const QJsonValue streams = root.value(QLatin1String("streams"));
    // Only an array made entirely of objects is read; anything else counts as no streams.
    const QJsonArray list = streams.toArray();
    if (!streams.isArray() || !std::all_of(list.begin(), list.end(), [](const QJsonValue &v) { return v.isObject(); }))
        return info;
    qint64 audioCount = 0;
    for (const QJsonValue &entry : list) {
        const QJsonObject stream = entry.toObject();
        const QString type = text(stream.value(QLatin1String("codec_type")));
        const QJsonValue tagsValue = stream.value(QLatin1String("tags"));
        const QJsonObject tags = tagsValue.isObject() ? tagsValue.toObject() : QJsonObject();
        if (type == QLatin1String("video") && info.width == 0) {
            info.width = wholeNumber(stream.value(QLatin1String("width"))).value_or(0);
            info.height = wholeNumber(stream.value(QLatin1String("height"))).value_or(0);
            info.videoCodec = text(stream.value(QLatin1String("codec_name")));
        } else if (type == QLatin1String("audio")) {
            AudioTrack track;
            track.id = audioCount++;
            track.language = text(tags.value(QLatin1String("language")));
            track.title = text(tags.value(QLatin1String("title")));
            track.channels = wholeNumber(stream.value(QLatin1String("channels"))).value_or(2);
            info.tracks.append(track);
        }
    }
    return info;
}
