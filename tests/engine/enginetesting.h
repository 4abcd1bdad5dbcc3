#pragma once

// Small fixtures shared by the engine suites: media made with the real ffmpeg, a stand-in ffmpeg
// in a private tool folder, and waiting for a batch.

#include "conversionqueue.h"
#include "tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace EngineTesting {

// How long a test waits for ffmpeg or ffprobe making or reading its media.
constexpr int toolBoundMs = 300000;

// Runs the real ffmpeg; true when it exited with status 0.
inline bool ffmpeg(const QStringList &arguments)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral("/usr/bin/ffmpeg"),
            QStringList{QStringLiteral("-y"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                        QStringLiteral("error")} +
                arguments);
    // Bound only against a hang: a loaded machine can take long over even a short clip.
    if (!p.waitForFinished(toolBoundMs))
        return false;
    if (p.exitCode() != 0)
        qWarning() << p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A small video with one stereo audio stream, `seconds` long.
inline bool makeVideo(const QString &path, double seconds = 1, int width = 160, int height = 120)
{
    const QString d = QString::number(seconds);
    return ffmpeg(
        {"-f",        "lavfi",
         "-i",        QStringLiteral("testsrc2=size=%1x%2:rate=25:duration=%3").arg(width).arg(height).arg(d),
         "-f",        "lavfi",
         "-i",        "sine=frequency=440:sample_rate=48000:duration=" + d,
         "-map",      "0:v",
         "-map",      "1:a",
         "-ac",       "2",
         "-c:v",      "libx264",
         "-preset",   "ultrafast",
         "-c:a",      "aac",
         "-shortest", path});
}

// A video without any audio stream.
inline bool makeSilentVideo(const QString &path)
{
    return ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-c:v", "libx264",
                   "-preset", "ultrafast", path});
}

// ffprobe's JSON description (format and streams) of a file.
inline QJsonObject probe(const QString &path)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral("/usr/bin/ffprobe"),
            {"-v", "error", "-print_format", "json", "-show_format", "-show_streams", path});
    p.waitForFinished(toolBoundMs);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The streams of `kind` ("video", "audio") in ffprobe's description.
inline QList<QJsonObject> streams(const QJsonObject &description, const QString &kind)
{
    QList<QJsonObject> found;
    for (const QJsonValue &s : description.value(QStringLiteral("streams")).toArray())
        if (s.toObject().value(QStringLiteral("codec_type")).toString() == kind)
            found.append(s.toObject());
    return found;
}

inline double duration(const QJsonObject &description)
{
    return description.value(QStringLiteral("format"))
        .toObject()
        .value(QStringLiteral("duration"))
        .toString()
        .toDouble();
}

inline bool writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(bytes);
    f.close();
    if (executable)
        ::chmod(QFile::encodeName(path).constData(), 0755);
    return true;
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A real, small MP4 (picture and sound, 30 s) that stand-in ffmpegs write as their output, so
// that the read-back of a finished output finds what a conversion makes; made once per suite.
inline QString standInSample()
{
    static QTemporaryDir dir;
    static const QString sample = [] {
        const QString path = dir.filePath(QStringLiteral("sample.mp4"));
        ffmpeg({"-f", "lavfi", "-i", "color=size=16x16:rate=1:duration=30", "-f", "lavfi", "-i",
                "anullsrc=sample_rate=8000:channel_layout=mono", "-t", "30", "-c:v", "libx264", "-preset",
                "ultrafast", "-c:a", "aac", "-b:a", "8k", path});
        return path;
    }();
    return sample;
}

// What a stand-in wrote with `put PAYLOAD`: the payload, after the sample.
inline QByteArray standInPayload(const QString &output)
{
    const QByteArray all = readFile(output);
    const qsizetype at = QFileInfo(standInSample()).size() + 8;
    return all.size() < at ? QByteArray() : all.mid(at);
}

// A private tool folder in place of the fixed ones: the real ffprobe, and an ffmpeg that is
// whatever the test writes (or the real one). The login shell finds nothing.
class ToolFolder
{
public:
    ToolFolder()
    {
        QFile::link(QStringLiteral("/usr/bin/ffprobe"), path(QStringLiteral("ffprobe")));
        Tools::setSearchPathsForTesting({m_dir.path()});
        Tools::setShellForTesting(QStringLiteral("/bin/false"));
    }
    ~ToolFolder()
    {
        Tools::setSearchPathsForTesting({});
        Tools::setShellForTesting({});
    }
    QString path(const QString &name = {}) const
    {
        return name.isEmpty() ? m_dir.path() : m_dir.filePath(name);
    }
    QString ffmpegPath() const { return path(QStringLiteral("ffmpeg")); }

    // The stand-in ffmpeg: a shell script with `body`. $src is the source argument and $out the
    // output argument; each call appends the source's file name to the file "calls". `put TEXT`
    // writes a complete output: the stand-in sample with TEXT in a box of its own at the end
    // (read by standInPayload).
    void setScript(const QByteArray &body)
    {
        const QByteArray script =
            "#!/bin/sh\n"
            "for a; do out=\"$a\"; done\n"
            "prev=; for a; do [ \"$prev\" = -i ] && src=\"$a\"; prev=\"$a\"; done\n"
            "basename \"$src\" >> '" +
            QFile::encodeName(path(QStringLiteral("calls"))) + "'\n" +
            "put() {\n"
            "  cat '" +
            QFile::encodeName(standInSample()) +
            "' > \"$out\" || return 1\n"
            "  n=$((8 + ${#1}))\n"
            "  printf \"$(printf '\\\\%03o\\\\%03o\\\\%03o\\\\%03o' $((n >> 24 & 255)) $((n >> 16 & 255)) "
            "$((n >> 8 & 255)) $((n & 255)))free\" >> \"$out\"\n"
            "  printf '%s' \"$1\" >> \"$out\"\n"
            "}\n" +
            body + "\n";
        QFile::remove(ffmpegPath());
        writeFile(ffmpegPath(), script, true);
    }
    void useRealFfmpeg()
    {
        QFile::remove(ffmpegPath());
        QFile::link(QStringLiteral("/usr/bin/ffmpeg"), ffmpegPath());
    }
    QStringList calls() const
    {
        const QString text = QString::fromUtf8(readFile(path(QStringLiteral("calls"))));
        return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
};

inline QUrl url(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

// Starts the batch and waits until it has ended.
inline bool runBatch(ConversionQueue &queue, int timeoutMs = 60000)
{
    QSignalSpy finished(queue.runner(), &BatchRunner::batchFinished);
    queue.runner()->start();
    if (!queue.runner()->isRunning())
        return false;
    return finished.wait(timeoutMs) || !queue.runner()->isRunning();
}

// Waits until every job has its probe answer (a non-zero duration), up to `timeoutMs`.
inline bool waitForProbes(const ConversionQueue &queue, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        bool all = true;
        for (const auto &job : queue.list()->jobList())
            all = all && job->info().duration > 0;
        if (all)
            return true;
        QTest::qWait(20);
    }
    return false;
}

// Names of the files in `folder` (hidden ones too).
// The files of `folder`, and its hidden folders (a run's private folder left behind shows).
inline QStringList entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &d : QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        if (d.startsWith(QLatin1Char('.')))
            names.append(d);
    names.sort();
    return names;
}

} // namespace EngineTesting
