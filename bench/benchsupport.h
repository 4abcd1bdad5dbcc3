#pragma once

// Helpers shared by the benchmarks: generated media, shell scripts run as a baseline, timing.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <ctime>

namespace Bench {

inline QByteArray shellQuote(const QString &text)
{
    QByteArray bytes = QFile::encodeName(text);
    bytes.replace("'", "'\\''");
    return "'" + bytes + "'";
}

// One shell line running `program` with `arguments`, standard input and error on the null device.
inline QByteArray commandLine(const QString &program, const QStringList &arguments)
{
    QByteArray line = shellQuote(program);
    for (const QString &a : arguments)
        line += ' ' + shellQuote(a);
    return line + " </dev/null >/dev/null 2>&1\n";
}

// Runs `script` with /bin/sh; the wall time in seconds, or -1 when it failed.
inline double timeScript(const QByteArray &script)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLocal8Bit(script)});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "script failed: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    return timer.nsecsElapsed() / 1e9;
}

inline bool run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, arguments);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Makes `count` copies of one small video with a tone (320×240, `seconds` long) in `folder`, named
// by `nameFormat` with the number filled in (e.g. "Clip %1.mkv", numbers padded to `digits`).
// The paths, or an empty list when ffmpeg failed.
inline QStringList makeSources(const QString &ffmpeg, const QString &folder, int count, const QString &seconds,
                               const QString &nameFormat, int digits)
{
    const QString first = folder + QStringLiteral("/source.mkv");
    if (!run(ffmpeg, {"-y", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=" + seconds,
                      "-f", "lavfi", "-i", "sine=frequency=440:duration=" + seconds, "-c:v", "libx264", "-preset",
                      "ultrafast", "-c:a", "aac", first}))
        return {};
    QStringList sources;
    for (int i = 1; i <= count; ++i) {
        const QString s = folder + QLatin1Char('/') + nameFormat.arg(i, digits, 10, QLatin1Char('0'));
        QFile::copy(first, s);
        sources.append(s);
    }
    return sources;
}

// Makes `folders` folders below `root`, named by `folderFormat`, each holding `perFolder` empty
// files named by `fileFormat` (numbers from 1): a large drop of sources nothing can play.
inline void makeEmptyTree(const QString &root, int folders, int perFolder, const QString &folderFormat,
                          const QString &fileFormat)
{
    for (int f = 1; f <= folders; ++f) {
        const QString folder = root + QLatin1Char('/') + folderFormat.arg(f);
        QDir().mkpath(folder);
        for (int i = 1; i <= perFolder; ++i)
            QFile(folder + QLatin1Char('/') + fileFormat.arg(i)).open(QIODevice::WriteOnly);
    }
}

// Writes an executable shell script (a stand-in tool) at `path` with `body` after "#!/bin/sh".
inline bool writeScript(const QString &path, const QByteArray &body)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("#!/bin/sh\n" + body);
    f.close();
    return f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The calling thread's processor time, in milliseconds.
inline double threadCpuMs()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The 1-minute load average: other work on the machine skews every timing.
inline QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0) : QByteArray("?");
}

inline int cores()
{
    return QThread::idealThreadCount();
}

} // namespace Bench
