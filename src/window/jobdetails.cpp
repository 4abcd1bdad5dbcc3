#include "jobdetails.h"

#include "desktop.h"

namespace JobDetails {

QStringList probeFacts(const MediaInfo &info)
{
    QStringList facts;
    if (info.duration > 0)
        facts << QStringLiteral("Длительность: ") + info.durationText();
    if (info.width >= 1)
        facts << QStringLiteral("Изображение: ") + info.resolution();
    if (!info.videoCodec.isEmpty())
        facts << QStringLiteral("Видео: ") + info.videoCodec.toUpper();
    for (const AudioTrack &track : info.tracks) {
        QStringList pieces;
        pieces << (track.language.isEmpty() ? QStringLiteral("язык не указан") : track.language);
        if (!track.title.isEmpty())
            pieces << QStringLiteral("«") + track.title + QStringLiteral("»");
        pieces << QStringLiteral("каналов: ") + QString::number(track.channels);
        facts << QStringLiteral("Звуковая дорожка %1: ").arg(track.id + 1) + pieces.join(QStringLiteral(" · "));
    }
    if (facts.isEmpty())
        facts << QStringLiteral("ffprobe ничего не узнал о файле");
    return facts;
}

QString commandText(const Job &job)
{
    return job.commandLine().isEmpty() ? QStringLiteral("ffmpeg не запускался") : job.commandLine();
}

QString errorText(const Job &job)
{
    return job.errorLines().isEmpty() ? QStringLiteral("нет") : job.errorLines().join(QLatin1Char('\n'));
}

QString report(const Job &job)
{
    QStringList lines;
    lines << QStringLiteral("Файл: ") + job.path();
    if (job.state() == Job::State::Failed)
        lines << QStringLiteral("Ошибка: ") + job.message();
    lines << QString() << QStringLiteral("Команда ffmpeg:") << commandText(job);
    lines << QString() << QStringLiteral("Последние строки ffmpeg:");
    lines << errorText(job);
    lines << QString() << QStringLiteral("Исходный файл по ffprobe:") << probeFacts(job.info());
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace JobDetails

void JobDetailsFormat::copyReport(Job *job) const
{
    if (job)
        Desktop::copyText(JobDetails::report(*job));
}
