#include "outputcheck.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OutputCheck {

namespace {

class Reader
{
public:
    explicit Reader(const QByteArray &path) : m_fd(::open(path.constData(), O_RDONLY | O_CLOEXEC))
    {
        struct stat st;
        if (m_fd >= 0 && ::fstat(m_fd, &st) == 0)
            m_size = qint64(st.st_size);
    }
    ~Reader()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    bool isOpen() const { return m_fd >= 0 && m_size >= 0; }
    qint64 size() const { return m_size; }
    // `n` bytes at `offset`; shorter at the end of the file.
    QByteArray at(qint64 offset, qsizetype n) const
    {
        QByteArray bytes(n, Qt::Uninitialized);
        qsizetype got = 0;
        while (got < n) {
            const ssize_t r = ::pread(m_fd, bytes.data() + got, size_t(n - got), off_t(offset + got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            got += r;
        }
        bytes.truncate(got);
        return bytes;
    }

private:
    int m_fd = -1;
    qint64 m_size = -1;
};

quint64 bigEndian(const QByteArray &b, qsizetype at, int n)
{
    quint64 v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | quint8(b.at(at + i));
    return v;
}

quint64 littleEndian(const QByteArray &b, qsizetype at, int n)
{
    quint64 v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | quint8(b.at(at + i));
    return v;
}

Index isoBoxes(const Reader &file)
{
    bool moov = false;
    qint64 at = 0;
    for (int boxes = 0; at < file.size() && boxes < 100000; ++boxes) {
        const QByteArray header = file.at(at, 16);
        if (header.size() < 8)
            return Index::Missing;
        quint64 size = bigEndian(header, 0, 4);
        const QByteArray type = header.mid(4, 4);
        if (size == 1) {
            if (header.size() < 16)
                return Index::Missing;
            size = bigEndian(header, 8, 8);
        } else if (size == 0) {
            size = quint64(file.size() - at); // to the end of the file
        }
        if (size < 8 || qint64(size) > file.size() - at)
            return Index::Missing; // a box cut off: the file ends inside it
        moov = moov || type == "moov";
        at += qint64(size);
    }
    return moov && at == file.size() ? Index::Present : Index::Missing;
}

Index riffChunks(const Reader &file)
{
    qint64 at = 0;
    int riffs = 0;
    bool idx1 = false;
    while (at < file.size()) {
        const QByteArray header = file.at(at, 12);
        if (header.size() < 12 || !header.startsWith("RIFF"))
            return Index::Missing;
        const qint64 size = qint64(littleEndian(header, 4, 4)) + 8;
        if (size < 12 || size > file.size() - at)
            return Index::Missing;
        if (riffs == 0) {
            if (header.mid(8, 4) != "AVI ")
                return Index::Missing;
            // The chunks of the first RIFF: "hdrl", "movi", then "idx1".
            qint64 inner = at + 12;
            while (inner + 8 <= at + size) {
                const QByteArray chunk = file.at(inner, 8);
                if (chunk.size() < 8)
                    return Index::Missing;
                idx1 = idx1 || chunk.startsWith("idx1");
                const qint64 length = qint64(littleEndian(chunk, 4, 4));
                inner += 8 + length + (length & 1);
            }
        }
        ++riffs;
        at += size + (size & 1);
    }
    if (at != file.size() && at != file.size() + 1)
        return Index::Missing;
    // OpenDML files (over 1 GB) carry their index in "indx"/"ix##" chunks instead.
    return riffs > 1 || idx1 ? Index::Present : Index::Missing;
}

// The child boxes of the box whose payload spans [from, to): type and payload span of each; empty
// when one runs past its parent.
struct Box
{
    QByteArray type;
    qint64 payload = 0;
    qint64 end = 0;
};

QList<Box> children(const Reader &file, qint64 from, qint64 to)
{
    QList<Box> boxes;
    qint64 at = from;
    while (at + 8 <= to && boxes.size() < 10000) {
        const QByteArray header = file.at(at, 16);
        if (header.size() < 8)
            return {};
        quint64 size = bigEndian(header, 0, 4);
        qint64 headerSize = 8;
        if (size == 1) {
            if (header.size() < 16)
                return {};
            size = bigEndian(header, 8, 8);
            headerSize = 16;
        } else if (size == 0) {
            size = quint64(to - at);
        }
        if (size < quint64(headerSize) || qint64(size) > to - at)
            return {};
        boxes.append({header.mid(4, 4), at + headerSize, at + qint64(size)});
        at += qint64(size);
    }
    return boxes;
}

const Box *child(const QList<Box> &boxes, const char *type)
{
    for (const Box &b : boxes)
        if (b.type == type)
            return &b;
    return nullptr;
}

struct Track
{
    QByteArray handler;
    QByteArray format; // the first sample description's format ("avc1", "mp4a")
    qint64 width = 0;
    qint64 height = 0;
};

std::optional<Track> readTrack(const Reader &file, const Box &trak)
{
    const QList<Box> parts = children(file, trak.payload, trak.end);
    const Box *mdia = child(parts, "mdia");
    if (!mdia)
        return std::nullopt;
    Track track;
    if (const Box *tkhd = child(parts, "tkhd")) {
        // Width and height are the last two 16.16 fixed-point fields of the track header.
        const QByteArray size = file.at(tkhd->end - 8, 8);
        if (size.size() == 8) {
            track.width = qint64(bigEndian(size, 0, 4) >> 16);
            track.height = qint64(bigEndian(size, 4, 4) >> 16);
        }
    }
    const QList<Box> media = children(file, mdia->payload, mdia->end);
    const Box *hdlr = child(media, "hdlr");
    if (!hdlr)
        return std::nullopt;
    // Version and flags, pre_defined, then the handler type.
    track.handler = file.at(hdlr->payload + 8, 4);
    if (const Box *minf = child(media, "minf")) {
        const QList<Box> info = children(file, minf->payload, minf->end);
        if (const Box *stbl = child(info, "stbl")) {
            const QList<Box> table = children(file, stbl->payload, stbl->end);
            if (const Box *stsd = child(table, "stsd")) {
                // Version and flags, the entry count, then the first entry's size and format.
                const QByteArray entry = file.at(stsd->payload + 8, 8);
                if (entry.size() == 8 && bigEndian(entry, 0, 4) >= 8)
                    track.format = entry.mid(4, 4);
            }
        }
    }
    return track;
}

} // namespace

Index index(const QByteArray &path, const QString &ext)
{
    const QString e = ext.toLower();
    const bool iso = e == QLatin1String("mp4") || e == QLatin1String("m4a") || e == QLatin1String("mov") ||
                     e == QLatin1String("m4v");
    const bool avi = e == QLatin1String("avi");
    const bool vob = e == QLatin1String("mpg") || e == QLatin1String("vob");
    if (!iso && !avi && !vob)
        return Index::NotChecked;
    const Reader file(path);
    if (!file.isOpen() || file.size() == 0)
        return Index::Missing;
    if (iso)
        return isoBoxes(file);
    if (avi)
        return riffChunks(file);
    // A DVD program stream is made of whole packs, each starting with a pack header.
    constexpr qint64 pack = 2048;
    if (file.size() % pack != 0)
        return Index::Missing;
    const QByteArray last = file.at(file.size() - pack, 4);
    return last == QByteArray("\x00\x00\x01\xba", 4) ? Index::Present : Index::Missing;
}

Expectation expectation(const MediaInfo &source, bool video, std::optional<qint64> audioStream)
{
    // From the earliest start to the latest end of the picture and the one sound kept (a longer
    // second sound track or subtitle stream makes the container longer than that); the
    // container's figure where a kept stream has no duration of its own.
    std::optional<double> start;
    std::optional<double> end;
    const auto keep = [&](std::optional<double> from, std::optional<double> seconds) {
        if (!seconds)
            return false;
        const double s = from.value_or(0);
        start = start ? qMin(*start, s) : s;
        end = end ? qMax(*end, s + *seconds) : s + *seconds;
        return true;
    };
    const auto keptSeconds = [&]() -> double {
        if (video && !keep(source.videoStart, source.videoDuration))
            return source.duration;
        if (audioStream) {
            const auto track = std::find_if(source.tracks.cbegin(), source.tracks.cend(),
                                            [&](const AudioTrack &t) { return t.id == *audioStream; });
            if (track == source.tracks.cend() || !keep(track->startTime, track->duration))
                return source.duration;
        }
        return start && end ? qMin(*end - *start, source.duration > 0 ? source.duration : *end - *start)
                            : source.duration;
    };
    Expectation e;
    e.video = video;
    e.audio = audioStream.has_value();
    e.sourceSeconds = keptSeconds();
    return e;
}

QString sourceEndsText(double outputSeconds, double sourceSeconds)
{
    MediaInfo got;
    got.duration = qMax(outputSeconds, 0.0);
    MediaInfo whole;
    whole.duration = sourceSeconds;
    // 0 s reads "0:00", not the "—" of an unknown duration.
    const QString gotText = got.duration > 0 ? got.durationText() : QStringLiteral("0:00");
    return QStringLiteral("источник обрывается на ") + gotText + QStringLiteral(" из ") +
           whole.durationText() + QStringLiteral(" — файл недокачан или повреждён");
}

QString unknownLengthText()
{
    return QStringLiteral("готовый файл не удалось проверить: неизвестна длина");
}

QString verdict(const MediaInfo &output, Index index, const Expectation &expected)
{
    const bool hasVideo = output.width > 0 || !output.videoCodec.isEmpty();
    const bool hasAudio = !output.tracks.isEmpty();
    if (!hasVideo && !hasAudio && output.duration <= 0)
        return QStringLiteral("готовый файл не читается");
    if (index == Index::Missing)
        return QStringLiteral("готовый файл не дописан: нет индекса");
    if (expected.video && !hasVideo)
        return QStringLiteral("в готовом файле нет видео");
    if (expected.audio && !hasAudio)
        return QStringLiteral("в готовом файле нет звука");
    if (expected.sourceSeconds > 0 && output.duration < expected.sourceSeconds - durationToleranceSeconds)
        return sourceEndsText(output.duration, expected.sourceSeconds);
    // A source whose length is not known cannot be compared with: the output must then at least
    // tell a length of its own (a file with streams but no length to read is not taken on trust).
    if (expected.sourceSeconds <= 0 && !(output.duration > 0))
        return unknownLengthText();
    return {};
}


std::optional<MediaInfo> containerFacts(const QByteArray &path, const QString &ext)
{
    const QString e = ext.toLower();
    if (e != QLatin1String("mp4") && e != QLatin1String("m4a") && e != QLatin1String("mov") &&
        e != QLatin1String("m4v"))
        return std::nullopt;
    const Reader file(path);
    if (!file.isOpen() || file.size() == 0)
        return std::nullopt;
    const QList<Box> top = children(file, 0, file.size());
    const Box *moov = child(top, "moov");
    if (!moov || top.last().end != file.size())
        return std::nullopt;
    const QList<Box> movie = children(file, moov->payload, moov->end);
    const Box *mvhd = child(movie, "mvhd");
    if (!mvhd || child(movie, "mvex"))
        return std::nullopt;
    // Version 0: 32-bit times; version 1: 64-bit. Then the time scale and the duration.
    const QByteArray header = file.at(mvhd->payload, 32);
    if (header.size() < 32)
        return std::nullopt;
    const bool wide = header.at(0) == 1;
    const quint64 scale = wide ? bigEndian(header, 20, 4) : bigEndian(header, 12, 4);
    const quint64 duration = wide ? bigEndian(header, 24, 8) : bigEndian(header, 16, 4);
    if (scale == 0 || duration == 0 || (!wide && duration == 0xffffffffu))
        return std::nullopt;
    MediaInfo facts;
    facts.duration = double(duration) / double(scale);
    qint64 audio = 0;
    for (const Box &b : movie) {
        if (b.type != "trak")
            continue;
        const std::optional<Track> track = readTrack(file, b);
        if (!track)
            return std::nullopt;
        if (track->handler == "vide" && facts.videoCodec.isEmpty()) {
            facts.videoCodec = QString::fromLatin1(track->format.isEmpty() ? QByteArray("vide") : track->format);
            facts.width = track->width;
            facts.height = track->height;
        } else if (track->handler == "soun") {
            AudioTrack sound;
            sound.id = audio++;
            facts.tracks.append(sound);
        }
    }
    return facts;
}

} // namespace OutputCheck
