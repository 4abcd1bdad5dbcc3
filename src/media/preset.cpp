/*
 * Builds ffmpeg's output arguments for each conversion preset and holds the fixed preset
 * catalogue. A preset's args() chains three steps: the video filter made from its frame and frame
 * rate, then the audio filter, then options, which lays out codec, rate, filter and container
 * options in a set order. Presets marked anchoredStart get their frame rate as an fps filter that
 * starts at zero, plus an audio resample that starts at zero. The other presets get the rate as an
 * -r option instead. all() builds the catalogue once, and defaultPreset and byId look presets up
 * in it.
 */
#include "preset.h"

#include <QHash>

size_t qHash(const Preset &preset, size_t seed)
{
    // Only the id is hashed, so presets with the same id land in the same bucket whatever their
    // other fields.
    return qHash(preset.id, seed);
}

QStringList Preset::args() const
{
    // The frame rate is set in exactly one way: an anchored preset carries it in its fps filter,
    // so the -r option is asked for only when anchoredStart is false.
    return Presets::options(*this, Presets::ownVideoFilter(*this), !anchoredStart,
                            Presets::ownAudioFilter(*this));
}

namespace Presets {

QString fit(int width, int height)
{
    const QString w = QString::number(width);
    const QString h = QString::number(height);
    // fit(720, 480) scales a 1920×1080 source down to 720×405, keeping its shape, then pads it to
    // 720×480 with the picture centred. setsar=1 marks the pixels square and yuv420p gives the
    // common 4:2:0 format.
    return QStringLiteral("scale=") + w + QLatin1Char(':') + h +
           QStringLiteral(":force_original_aspect_ratio=decrease,") + QStringLiteral("pad=") + w +
           QLatin1Char(':') + h + QStringLiteral(":(ow-iw)/2:(oh-ih)/2,setsar=1,format=yuv420p");
}

QString frameFilter(const Frame &frame)
{
    if (frame.fit == Frame::Fit::Padded)
        return fit(frame.width, frame.height);
    // Inside keeps the given width and lets ffmpeg derive the height from the aspect, rounded to
    // an even number (-2): 1920×1080 at width 1280 becomes 1280×720.
    return QStringLiteral("scale=%1:-2,setsar=1,format=yuv420p").arg(frame.width);
}

QString rateFilter(const Preset &preset)
{
    const int rate = preset.video.frameRate;
    // No fps filter without a picture or without a fixed rate; presets with frameRate 0 keep the
    // source's rate.
    if (!preset.hasVideo || rate <= 0)
        return {};
    const QString fps = QStringLiteral("fps=") + QString::number(rate);
    // start_time=0 makes the fps filter count its frames from zero; columbus_avi gives
    // "fps=25:start_time=0".
    return preset.anchoredStart ? fps + QStringLiteral(":start_time=0") : fps;
}

QString ownVideoFilter(const Preset &preset)
{
    if (!preset.hasVideo)
        return {};
    const QString frame = frameFilter(preset.video.frame);
    const QString rate = rateFilter(preset);
    // Only an anchored preset carries the rate in its filter chain: columbus_avi gives the padded
    // frame followed by ",fps=25:start_time=0", while columbus gets the frame alone and its rate
    // from -r.
    return preset.anchoredStart && !rate.isEmpty() ? frame + QLatin1Char(',') + rate : frame;
}

QString ownAudioFilter(const Preset &preset)
{
    // aresample=first_pts=0 starts the sound at zero to match the anchored picture; other presets
    // get no audio filter.
    return preset.anchoredStart ? QStringLiteral("aresample=first_pts=0") : QString();
}

namespace {

QString kbits(int rate)
{
    // Rates are kept in kbit/s: 1500 becomes "1500k".
    return QString::number(rate) + QLatin1Char('k');
}

} // namespace

// Writes ffmpeg output options in a fixed order. The filters are passed in so that a caller can
// give its own in place of the preset's.
QStringList options(const Preset &preset, const QString &videoFilter, bool rateOption,
                    const QString &audioFilter)
{
    QStringList args;
    if (preset.hasVideo) {
        const VideoFormat &v = preset.video;
        // columbus yields "-c:v libx264 -profile:v baseline -level 3.0 -b:v 1500k -maxrate 1800k
        // -bufsize 3000k -vf … -r 25 -g 50".
        args << QStringLiteral("-c:v") << v.codec;
        if (!v.tag.isEmpty())
            args << QStringLiteral("-vtag") << v.tag;
        if (!v.profile.isEmpty())
            args << QStringLiteral("-profile:v") << v.profile;
        if (!v.level.isEmpty())
            args << QStringLiteral("-level") << v.level;
        if (!v.speed.isEmpty())
            args << QStringLiteral("-preset") << v.speed;
        // A value of zero or less leaves the encoder's own default for each of these.
        if (v.crf > 0)
            args << QStringLiteral("-crf") << QString::number(v.crf);
        if (v.qscale > 0)
            args << QStringLiteral("-qscale:v") << QString::number(v.qscale);
        // The rate cap and its buffer are written in one place but at one of two positions,
        // decided below.
        const auto caps = [&] {
            // bufsize is written whenever maxrate is set, taken as given.
            if (v.maxrate > 0)
                args << QStringLiteral("-maxrate") << kbits(v.maxrate) << QStringLiteral("-bufsize")
                     << kbits(v.bufsize);
        };
        // An average rate comes with its caps; a cap on a constant quality follows the picture.
        if (v.bitrate > 0) {
            args << QStringLiteral("-b:v") << kbits(v.bitrate);
            caps();
        }
        args << QStringLiteral("-vf") << videoFilter;
        // A quality-based preset (crf or qscale, no bitrate) gets its cap after the filter:
        // compact gives "-crf 26 -vf … -maxrate 1200k -bufsize 2000k".
        if (v.bitrate <= 0)
            caps();
        // -r is written only when the rate is not already in the filter; mp4_720, with frameRate
        // 0, gets none.
        if (v.frameRate > 0 && rateOption)
            args << QStringLiteral("-r") << QString::number(v.frameRate);
        // The keyframe interval in frames: 2 s at 25 fps gives "-g 50". It needs a fixed rate to
        // be counted.
        if (v.keyframeSeconds > 0 && v.frameRate > 0)
            args << QStringLiteral("-g") << QString::number(v.keyframeSeconds * v.frameRate);
    }

    const AudioFormat &a = preset.audio;
    // Audio options are written for every preset, with or without a picture.
    args << QStringLiteral("-c:a") << a.codec;
    if (!a.profile.isEmpty())
        args << QStringLiteral("-profile:a") << a.profile;
    // The channel count is written every time, whatever its value.
    const QStringList channels = {QStringLiteral("-ac"), QString::number(a.channels)};
    // With a picture the channels come first; sound-only presets name them last.
    if (preset.hasVideo)
        args << channels;
    args << QStringLiteral("-b:a") << kbits(a.bitrate);
    // A rate of 0 keeps the source's sample rate (mp4_720, mp4_1080).
    if (a.sampleRate > 0)
        args << QStringLiteral("-ar") << QString::number(a.sampleRate);
    // Sound-only presets end their audio options with the channels: mp3 gives "-c:a libmp3lame
    // -b:a 320k -ar 48000" followed by -ac.
    if (!preset.hasVideo)
        args << channels;
    // Only anchored presets pass an audio filter here, through ownAudioFilter.
    if (!audioFilter.isEmpty())
        args << QStringLiteral("-af") << audioFilter;

    // faststart moves the MP4 index to the front of the file.
    if (preset.fastStart)
        args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    // An explicit muxer replaces the one ffmpeg would choose from the extension: columbus_mpeg2
    // writes "vob" into a .mpg file.
    if (!preset.muxer.isEmpty())
        args << QStringLiteral("-f") << preset.muxer;
    // The MP3 encoder's first packets are stamped before zero; shifting every stream to make them
    // zero would move the picture by a frame (a gap at its start). The anchored filters above
    // already start both at zero.
    if (preset.anchoredStart && preset.hasVideo)
        args << QStringLiteral("-avoid_negative_ts") << QStringLiteral("disabled");
    return args;
}

// Each entry is built with designated initialisers, so any field it does not name keeps Preset's
// default and each preset states only what differs from it.
const QList<Preset> &all()
{
    using Fit = Frame::Fit;
    // One 720×480 padded frame, shared by the three head-unit presets.
    const Frame headUnit{Fit::Padded, 720, 480};
    // Built once, on first use, by a thread-safe static initialisation. One preset per entry:
    // texts, container, picture, sound.
    static const QList<Preset> catalogue = {
        {.id = QStringLiteral("columbus"),
         .name = QStringLiteral("Škoda Columbus (MIB)"),
         .subtitle = QStringLiteral("720×480 · H.264 Baseline · AAC"),
         .detail = QStringLiteral(
             "Проверенный профиль для штатной магнитолы MIB 2.5: H.264 Constrained Baseline @L3.0, "
             "720×480, до 1.8 Мбит/с, AAC-LC стерео 44.1 кГц, faststart, без субтитров и глав. "
             "Носитель — FAT32 (раздел до 32 ГБ)."),
         .icon = QStringLiteral("car.fill"),
         .ext = QStringLiteral("mp4"),
         .fastStart = true,
         .video = {.codec = QStringLiteral("libx264"),
                   .profile = QStringLiteral("baseline"),
                   .level = QStringLiteral("3.0"),
                   .bitrate = 1500,
                   .maxrate = 1800,
                   .bufsize = 3000,
                   .frameRate = 25,
                   .keyframeSeconds = 2,
                   .frame = headUnit},
         .audio = {.codec = QStringLiteral("aac"),
                   .profile = QStringLiteral("aac_low"),
                   .bitrate = 160,
                   .sampleRate = 44100}},
        {.id = QStringLiteral("columbus_avi"),
         .name = QStringLiteral("Магнитола — запасной (AVI/Xvid)"),
         .subtitle = QStringLiteral("720×480 · MPEG-4 ASP · MP3"),
         .detail =
             QStringLiteral("Для старых голов, которые не переваривают MP4: контейнер AVI, видео Xvid "
                            "(MPEG-4 Part 2), звук MP3 48 кГц. Берёт почти всё, что вообще играет видео."),
         .icon = QStringLiteral("radio.fill"),
         .ext = QStringLiteral("avi"),
         .anchoredStart = true,
         // Simple Profile level 5: the level of a 720×480 picture at 25 frames per second.
         .video = {.codec = QStringLiteral("mpeg4"),
                   .tag = QStringLiteral("XVID"),
                   .level = QStringLiteral("5"),
                   .qscale = 4,
                   .frameRate = 25,
                   .frame = headUnit},
         .audio = {.codec = QStringLiteral("libmp3lame"), .bitrate = 192, .sampleRate = 48000}},
        {.id = QStringLiteral("columbus_mpeg2"),
         .name = QStringLiteral("Магнитола — запасной (MPEG-2)"),
         .subtitle = QStringLiteral("720×480 · MPEG-2 · MP2"),
         .detail =
             QStringLiteral("Самый консервативный вариант — DVD-подобный поток MPEG-2 в контейнере MPG. "
                            "Файлы крупнее, зато играет даже очень старая электроника."),
         .icon = QStringLiteral("opticaldisc.fill"),
         .ext = QStringLiteral("mpg"),
         .muxer = QStringLiteral("vob"),
         .video =
             {.codec = QStringLiteral("mpeg2video"), .bitrate = 2000, .frameRate = 25, .frame = headUnit},
         .audio = {.codec = QStringLiteral("mp2"), .bitrate = 192, .sampleRate = 48000}},
        {.id = QStringLiteral("mp4_720"),
         .name = QStringLiteral("MP4 720p"),
         .subtitle = QStringLiteral("H.264 High · AAC · универсально"),
         .detail = QStringLiteral("Обычный MP4 для телефона, планшета, телевизора и флешки. Ширина 1280, "
                                  "качество CRF 22, звук AAC 160 кбит/с."),
         .icon = QStringLiteral("iphone"),
         .ext = QStringLiteral("mp4"),
         .fastStart = true,
         .video = {.codec = QStringLiteral("libx264"),
                   .speed = QStringLiteral("medium"),
                   .crf = 22,
                   .frame = {Fit::Inside, 1280, 720}},
         .audio = {.codec = QStringLiteral("aac"), .bitrate = 160}},
        {.id = QStringLiteral("mp4_1080"),
         .name = QStringLiteral("MP4 1080p"),
         .subtitle = QStringLiteral("H.264 High · AAC · без потери размера"),
         .detail = QStringLiteral("Перепаковка в MP4 с сохранением 1080p. Годится, когда MKV не открывается, "
                                  "а качество ронять не хочется."),
         .icon = QStringLiteral("display"),
         .ext = QStringLiteral("mp4"),
         .fastStart = true,
         .video = {.codec = QStringLiteral("libx264"),
                   .speed = QStringLiteral("medium"),
                   .crf = 21,
                   .frame = {Fit::Inside, 1920, 1080}},
         .audio = {.codec = QStringLiteral("aac"), .bitrate = 192}},
        {.id = QStringLiteral("compact"),
         .name = QStringLiteral("Компактный (экономия места)"),
         .subtitle = QStringLiteral("854×480 · H.264 · ~1 Мбит/с"),
         .detail =
             QStringLiteral("Сильное сжатие для флешки или отправки: 480p, примерно 150–250 МБ на серию. "
                            "Для маленького экрана разницы почти не видно."),
         .icon = QStringLiteral("arrow.down.right.and.arrow.up.left"),
         .ext = QStringLiteral("mp4"),
         .fastStart = true,
         .video = {.codec = QStringLiteral("libx264"),
                   .speed = QStringLiteral("medium"),
                   .crf = 26,
                   .maxrate = 1200,
                   .bufsize = 2000,
                   .frame = {Fit::Inside, 854, 480}},
         .audio = {.codec = QStringLiteral("aac"), .bitrate = 128}},
        {.id = QStringLiteral("mp3"),
         .name = QStringLiteral("Только звук — MP3"),
         .subtitle = QStringLiteral("320 кбит/с · 48 кГц"),
         .detail = QStringLiteral("Вытащить звуковую дорожку в MP3: аудиокниги, подкасты, музыка из клипов."),
         .icon = QStringLiteral("music.note"),
         .ext = QStringLiteral("mp3"),
         .anchoredStart = true,
         .hasVideo = false,
         .audio = {.codec = QStringLiteral("libmp3lame"), .bitrate = 320, .sampleRate = 48000}},
        {.id = QStringLiteral("m4a"),
         .name = QStringLiteral("Только звук — AAC (M4A)"),
         .subtitle = QStringLiteral("256 кбит/с"),
         .detail = QStringLiteral(
             "Звук в M4A — компактнее MP3 при том же качестве, магнитолой тоже поддерживается."),
         .icon = QStringLiteral("waveform"),
         .ext = QStringLiteral("m4a"),
         .fastStart = true,
         .hasVideo = false,
         .audio = {.codec = QStringLiteral("aac"), .bitrate = 256, .sampleRate = 48000}},
    };
    return catalogue;
}

const Preset &defaultPreset()
{
    // The first catalogue entry, columbus, is the default.
    return all().first();
}

// Returns a copy; an unknown or empty id gives the default preset instead of failing.
Preset byId(const QString &id)
{
    for (const Preset &preset : all()) {
        if (preset.id == id)
            return preset;
    }
    return defaultPreset();
}

} // namespace Presets
