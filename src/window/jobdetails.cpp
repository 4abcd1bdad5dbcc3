/*
 * Builds the text for a failed job's details: what ffprobe found, the ffmpeg command split at
 * options, and ffmpeg's last error lines. report joins these under headings, with a blank line
 * between sections and a final newline. JobDetailsFormat passes each piece to QML, answering an
 * empty string for a null job, and copyReport puts the report on the clipboard.
 */
#include "jobdetails.h"

#include "desktop.h"
#include "viewtext.h"

namespace JobDetails {

QStringList probeFacts(const MediaInfo &info)
{
    QStringList facts;
    if (info.duration > 0)
        facts << QStringLiteral("Длительность: ") + info.durationText();
    // The picture line appears only when a width of at least 1 was found.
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
        // Track ids are shown one higher, so id 0 reads as track 1.
        facts << QStringLiteral("Звуковая дорожка %1: ").arg(track.id + 1) + pieces.join(QStringLiteral(" · "));
    }
    if (facts.isEmpty())
        facts << QStringLiteral("ffprobe ничего не узнал о файле");
    return facts;
}

QStringList shellWords(const QString &line)
{
    QStringList words;
    QString word;
    bool quoted = false;
    bool escaped = false;
    // Walks the line once. "ffmpeg -i 'a b.mkv' out" gives ffmpeg, -i, 'a b.mkv', out. Backslashes
    // and quotes stay in their word. An escaped space does not split, and an unclosed quote runs
    // to the end of the line.
    for (const QChar c : line) {
        if (escaped) {
            escaped = false;
        } else if (c == QLatin1Char('\\') && !quoted) {
            escaped = true;
        } else if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (c == QLatin1Char(' ') && !quoted) {
            // Runs of spaces produce no empty words.
            if (!word.isEmpty())
                words << word;
            word.clear();
            continue;
        }
        word += c;
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

QString commandText(const Job &job)
{
    if (job.commandLine().isEmpty())
        return QStringLiteral("ffmpeg не запускался");
    // One option a line, continued with a backslash: still one command for a shell, and the lines
    // break only between words.
    QString text;
    const QStringList words = shellWords(job.commandLine());
    for (qsizetype i = 0; i < words.size(); ++i) {
        // An option starts with a dash and a letter ("-map_chapters -1": the -1 is its value).
        const bool option = words[i].size() > 1 && words[i].at(0) == QLatin1Char('-') && words[i].at(1).isLetter();
        if (i > 0)
            text += option ? QStringLiteral(" \\\n  ") : QStringLiteral(" ");
        text += words[i];
    }
    return text;
}

QString errorText(const Job &job)
{
    return job.errorLines().isEmpty() ? QStringLiteral("нет") : job.errorLines().join(QLatin1Char('\n'));
}

QString report(const Job &job)
{
    QStringList lines;
    lines << QStringLiteral("Файл: ") + job.path();
    // The error line appears only for a failed job; other states go straight to the command.
    if (job.state() == Job::State::Failed)
        lines << QStringLiteral("Ошибка: ") + ViewText::failureText(job.message());
    lines << QString() << QStringLiteral("Команда ffmpeg:") << commandText(job);
    lines << QString() << QStringLiteral("Последние строки ffmpeg:");
    lines << errorText(job);
    lines << QString() << QStringLiteral("Исходный файл по ffprobe:") << probeFacts(job.info());
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace JobDetails

void JobDetailsFormat::copyReport(Job *job) const
{
    // A null job copies nothing and leaves the clipboard as it was.
    if (job)
        Desktop::copyText(JobDetails::report(*job));
}
