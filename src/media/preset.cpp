#include "preset.h"

#include <QHash>

size_t qHash(const Preset &preset, size_t seed)
{
    return qHash(preset.id, seed);
}

namespace Presets {

QString fit(int width, int height)
{
    const QString w = QString::number(width);
    const QString h = QString::number(height);
    return QStringLiteral("scale=") + w + QLatin1Char(':') + h +
           QStringLiteral(":force_original_aspect_ratio=decrease,") + QStringLiteral("pad=") + w +
           QLatin1Char(':') + h + QStringLiteral(":(ow-iw)/2:(oh-ih)/2,setsar=1,format=yuv420p");
}

const QList<Preset> &all()
{
    // Built once, on first use, by a thread-safe static initialisation.
    static const QList<Preset> catalogue = [] {
        const QString box = fit(720, 480);
        return QList<Preset>{
            {QStringLiteral("columbus"),
             QStringLiteral("Škoda Columbus (MIB)"),
             QStringLiteral("720×480 · H.264 Baseline · AAC"),
             QStringLiteral(
                 "Проверенный профиль для штатной магнитолы MIB 2.5: H.264 Constrained Baseline @L3.0, "
                 "720×480, до 1.8 Мбит/с, AAC-LC стерео 44.1 кГц, faststart, без субтитров и глав. "
                 "Носитель — FAT32 (раздел до 32 ГБ)."),
             QStringLiteral("mp4"),
             QStringLiteral("car.fill"),
             {"-c:v",     "libx264", "-profile:v", "baseline", "-level",     "3.0",       "-b:v", "1500k",
              "-maxrate", "1800k",   "-bufsize",   "3000k",    "-vf",        box,         "-r",   "25",
              "-g",       "50",      "-c:a",       "aac",      "-profile:a", "aac_low",   "-ac",  "2",
              "-b:a",     "160k",    "-ar",        "44100",    "-movflags",  "+faststart"},
             true},
            {QStringLiteral("columbus_avi"),
             QStringLiteral("Магнитола — запасной (AVI/Xvid)"),
             QStringLiteral("720×480 · MPEG-4 ASP · MP3"),
             QStringLiteral(
                 "Для старых голов, которые не переваривают MP4: контейнер AVI, видео Xvid (MPEG-4 Part "
                 "2), звук MP3 48 кГц. Берёт почти всё, что вообще играет видео."),
             QStringLiteral("avi"),
             QStringLiteral("radio.fill"),
             {"-c:v", "mpeg4", "-vtag", "XVID",       "-level", "5", "-qscale:v", "4",    "-vf", box,
              "-r",   "25",    "-c:a",  "libmp3lame", "-ac",    "2", "-b:a",      "192k", "-ar", "48000"},
             true},
            {QStringLiteral("columbus_mpeg2"),
             QStringLiteral("Магнитола — запасной (MPEG-2)"),
             QStringLiteral("720×480 · MPEG-2 · MP2"),
             QStringLiteral(
                 "Самый консервативный вариант — DVD-подобный поток MPEG-2 в контейнере MPG. Файлы "
                 "крупнее, зато играет даже очень старая электроника."),
             QStringLiteral("mpg"),
             QStringLiteral("opticaldisc.fill"),
             {"-c:v", "mpeg2video", "-b:v", "2000k", "-vf", box, "-r", "25", "-c:a", "mp2", "-ac", "2",
              "-b:a", "192k", "-ar", "48000", "-f", "vob"},
             true},
            {QStringLiteral("mp4_720"),
             QStringLiteral("MP4 720p"),
             QStringLiteral("H.264 High · AAC · универсально"),
             QStringLiteral(
                 "Обычный MP4 для телефона, планшета, телевизора и флешки. Ширина 1280, качество CRF 22, "
                 "звук AAC 160 кбит/с."),
             QStringLiteral("mp4"),
             QStringLiteral("iphone"),
             {"-c:v", "libx264", "-preset", "medium", "-crf", "22", "-vf", "scale=1280:-2,format=yuv420p",
              "-c:a", "aac", "-ac", "2", "-b:a", "160k", "-movflags", "+faststart"},
             true},
            {QStringLiteral("mp4_1080"),
             QStringLiteral("MP4 1080p"),
             QStringLiteral("H.264 High · AAC · без потери размера"),
             QStringLiteral(
                 "Перепаковка в MP4 с сохранением 1080p. Годится, когда MKV не открывается, а качество "
                 "ронять не хочется."),
             QStringLiteral("mp4"),
             QStringLiteral("display"),
             {"-c:v", "libx264", "-preset", "medium", "-crf", "21", "-vf", "scale=1920:-2,format=yuv420p",
              "-c:a", "aac", "-ac", "2", "-b:a", "192k", "-movflags", "+faststart"},
             true},
            {QStringLiteral("compact"),
             QStringLiteral("Компактный (экономия места)"),
             QStringLiteral("854×480 · H.264 · ~1 Мбит/с"),
             QStringLiteral("Сильное сжатие для флешки или отправки: 480p, примерно 150–250 МБ на серию. Для "
                            "маленького экрана разницы почти не видно."),
             QStringLiteral("mp4"),
             QStringLiteral("arrow.down.right.and.arrow.up.left"),
             {"-c:v",     "libx264", "-preset",   "medium",
              "-crf",     "26",      "-vf",       "scale=854:-2,format=yuv420p",
              "-maxrate", "1200k",   "-bufsize",  "2000k",
              "-c:a",     "aac",     "-ac",       "2",
              "-b:a",     "128k",    "-movflags", "+faststart"},
             true},
            {QStringLiteral("mp3"),
             QStringLiteral("Только звук — MP3"),
             QStringLiteral("320 кбит/с · 48 кГц"),
             QStringLiteral("Вытащить звуковую дорожку в MP3: аудиокниги, подкасты, музыка из клипов."),
             QStringLiteral("mp3"),
             QStringLiteral("music.note"),
             {"-c:a", "libmp3lame", "-b:a", "320k", "-ar", "48000", "-ac", "2"},
             false},
            {QStringLiteral("m4a"),
             QStringLiteral("Только звук — AAC (M4A)"),
             QStringLiteral("256 кбит/с"),
             QStringLiteral(
                 "Звук в M4A — компактнее MP3 при том же качестве, магнитолой тоже поддерживается."),
             QStringLiteral("m4a"),
             QStringLiteral("waveform"),
             {"-c:a", "aac", "-b:a", "256k", "-ar", "48000", "-ac", "2", "-movflags", "+faststart"},
             false},
        };
    }();
    return catalogue;
}

const Preset &defaultPreset()
{
    return all().first();
}

Preset byId(const QString &id)
{
    for (const Preset &preset : all()) {
        if (preset.id == id)
            return preset;
    }
    return defaultPreset();
}

} // namespace Presets
