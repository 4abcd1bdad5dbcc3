// Jobs side by side: 40 short phone-like clips (1280×720, 30 fps, H.264 + AAC, 2.5 s) converted to
// the head-unit preset through the batch runner with 1, 2, 3 and the automatic number of jobs at
// once, against a shell loop running bare ffmpeg on each clip in turn with the argument lists the
// engine makes for them. One run, rounds in the order loop, 1, 2, 3, auto, loop (the loop measured
// twice so that a drift of the machine's load shows); each round's time as a ratio to the loop's
// mean, and the processor time of each round's child processes (ffmpeg, ffprobe) as cores kept
// busy. The machine's load average is printed before and after: other work skews every figure.
//
//   bench_parallel_jobs [COUNT]   (40 clips unless told)

#include "benchqueue.h"
#include "benchsupport.h"
#include "conversionqueue.h"
#include "mediainfo.h"
#include "parallelrule.h"
#include "tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

// Processor time of the children ended and waited for so far, in seconds.
double childrenCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Round
{
    double seconds = -1;
    double cpu = 0; // of the children
};

Round queueRound(const QStringList &sources, const QString &outputFolder, const Preset &preset, int jobs)
{
    ConversionQueue queue;
    queue.settings()->setPresetId(preset.id);
    queue.settings()->setOutputDirectory(QUrl::fromLocalFile(outputFolder));
    // Every job has its probe answer before the batch starts, as when the user presses the button.
    Bench::listProbed(queue, sources);

    queue.runner()->setParallelJobs(jobs);
    Round round;
    QElapsedTimer timer;
    QEventLoop loop;
    QObject::connect(queue.runner(), &BatchRunner::batchFinished, &loop, &QEventLoop::quit);
    const double cpu = childrenCpuSeconds();
    timer.start();
    queue.runner()->start();
    loop.exec();
    round.seconds = timer.nsecsElapsed() / 1e9;
    round.cpu = childrenCpuSeconds() - cpu;
    for (const auto &job : queue.list()->jobList())
        if (job->state() != Job::State::Done) {
            std::fprintf(stderr, "job failed: %s: %s\n", qPrintable(job->name()), qPrintable(job->message()));
            round.seconds = -1;
        }
    return round;
}

Round scriptRound(const QByteArray &script)
{
    Round round;
    const double cpu = childrenCpuSeconds();
    round.seconds = Bench::timeScript(script);
    round.cpu = childrenCpuSeconds() - cpu;
    return round;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 40;
    QTemporaryDir dir;
    const QString ffmpeg = Tools::ffmpeg().value_or(QString());
    if (ffmpeg.isEmpty() || count < 1) {
        std::fprintf(stderr, "ffmpeg not found, or no clips asked for\n");
        return 1;
    }
    // One phone-like clip, copied: a picture with detail and motion, and a tone.
    const QString first = dir.filePath(QStringLiteral("phone.mp4"));
    if (!Bench::run(ffmpeg, {"-y", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=2.5",
                             "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2.5", "-c:v",
                             "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k",
                             "-ac", "2", "-shortest", first})) {
        std::fprintf(stderr, "could not make the clip\n");
        return 1;
    }
    QDir().mkpath(dir.filePath(QStringLiteral("clips")));
    QStringList sources;
    for (int i = 1; i <= count; ++i) {
        const QString s = dir.filePath(QStringLiteral("clips/VID_%1.mp4").arg(i, 3, 10, QLatin1Char('0')));
        QFile::copy(first, s);
        sources.append(s);
    }
    const Preset preset = Presets::byId(QStringLiteral("columbus"));
    // The engine's own argument list for this source, as the run makes it from its probe.
    const MediaInfo info = MediaInfo::probe(QFile::encodeName(first));
    if (info.duration <= 0) {
        std::fprintf(stderr, "the clip could not be probed\n");
        return 1;
    }
    const auto script = [&](const QString &folder) {
        QDir().mkpath(folder);
        QByteArray text = "set -e\n";
        for (const QString &s : sources) {
            const QString out = folder + "/" + QFileInfo(s).completeBaseName() + "." + preset.ext;
            text += Bench::commandLine(ffmpeg, ffmpegArguments(s, out, preset, 0, info));
        }
        return text;
    };
    const int cores = Bench::cores();
    const int automatic = autoParallelJobs(preset, cores);
    std::printf("%d clips 1280x720 30 fps H.264+AAC 2.5 s -> preset %s, %d cores, automatic number %d\n", count,
                qPrintable(preset.id), cores, automatic);
    std::printf("load average before: %s\n", Bench::loadAverage().constData());
    std::fflush(stdout);

    // Warm-up: caches and the first start of the tools.
    Bench::timeScript(script(dir.filePath(QStringLiteral("warm"))).split('\n').mid(0, 2).join('\n') + "\n");

    const auto show = [](const char *name, const Round &r) {
        std::printf("  %-8s %7.2f s  children's CPU %7.2f s = %.2f cores busy  (load %s)\n", name, r.seconds, r.cpu,
                    r.seconds > 0 ? r.cpu / r.seconds : 0.0, Bench::loadAverage().constData());
        std::fflush(stdout);
    };
    const Round s1 = scriptRound(script(dir.filePath(QStringLiteral("s1"))));
    show("loop", s1);
    QList<QPair<QByteArray, Round>> rounds;
    for (const int jobs : {1, 2, 3, automatic}) {
        const QByteArray name = jobs == automatic && rounds.size() == 3 ? "auto" : "jobs " + QByteArray::number(jobs);
        const Round r = queueRound(sources, dir.filePath(QStringLiteral("q%1").arg(rounds.size())), preset, jobs);
        show(name.constData(), r);
        rounds.append({name, r});
    }
    const Round s2 = scriptRound(script(dir.filePath(QStringLiteral("s2"))));
    show("loop", s2);
    if (s1.seconds < 0 || s2.seconds < 0)
        return 1;
    for (const auto &r : std::as_const(rounds))
        if (r.second.seconds < 0)
            return 1;
    const double loop = (s1.seconds + s2.seconds) / 2;
    std::printf("ratios to the bare ffmpeg loop (%.2f s mean; below 1 is faster):\n", loop);
    for (const auto &r : std::as_const(rounds))
        std::printf("  %-8s %.3f   speed-up over one job at a time %.2fx\n", r.first.constData(),
                    r.second.seconds / loop, rounds.first().second.seconds / r.second.seconds);
    std::printf("load average after: %s\n", Bench::loadAverage().constData());
    return 0;
}
