// A batch of 20 short conversions through the queue against the same ffmpeg command lines run
// back to back by a shell script. Rounds in the order script, queue, queue, script so that a
// drift of the machine's speed weighs on both sides alike.

#include "benchqueue.h"
#include "benchsupport.h"
#include "conversionqueue.h"
#include "tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include <cstdio>

static constexpr int jobCount = 20;

static double queueRound(const QStringList &sources, const QString &outputFolder)
{
    ConversionQueue queue;
    queue.settings()->setOutputDirectory(QUrl::fromLocalFile(outputFolder));
    // Every job has its probe answer before the batch starts, as when the user presses the button.
    Bench::listProbed(queue, sources);

    QElapsedTimer timer;
    QEventLoop loop;
    QObject::connect(queue.runner(), &BatchRunner::batchFinished, &loop, &QEventLoop::quit);
    timer.start();
    queue.runner()->start();
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    for (const auto &job : queue.list()->jobList())
        if (job->state() != Job::State::Done) {
            std::fprintf(stderr, "job failed: %s\n", qPrintable(job->message()));
            return -1;
        }
    return seconds;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString ffmpeg = Tools::ffmpeg().value_or(QString());
    if (ffmpeg.isEmpty()) {
        std::fprintf(stderr, "ffmpeg not found\n");
        return 1;
    }
    const QStringList sources =
        Bench::makeSources(ffmpeg, dir.path(), jobCount, QStringLiteral("0.5"), QStringLiteral("Clip %1.mkv"), 2);
    if (sources.isEmpty())
        return 1;
    const Preset preset = Presets::defaultPreset();
    const auto script = [&](const QString &folder) {
        QDir().mkpath(folder);
        QByteArray text = "set -e\n";
        for (const QString &s : sources) {
            const QString out = folder + "/" + QFileInfo(s).completeBaseName() + "." + preset.ext;
            text += Bench::commandLine(ffmpeg, ffmpegArguments(s, out, preset, 0));
        }
        return text;
    };

    // Warm-up: caches and the first start of the tools.
    Bench::timeScript(script(dir.filePath("warm")).left(4096).split('\n').mid(0, 2).join('\n') + "\n");

    const double s1 = Bench::timeScript(script(dir.filePath("s1")));
    const double q1 = queueRound(sources, dir.filePath("q1"));
    const double q2 = queueRound(sources, dir.filePath("q2"));
    const double s2 = Bench::timeScript(script(dir.filePath("s2")));
    if (s1 < 0 || s2 < 0 || q1 < 0 || q2 < 0)
        return 1;
    const double queueTime = q1 + q2;
    const double scriptTime = s1 + s2;
    std::printf("batch of %d conversions (preset %s), %d cores, load average %s\n", jobCount,
                qPrintable(preset.id), Bench::cores(), Bench::loadAverage().constData());
    std::printf("  script: %.2f s + %.2f s\n  queue:  %.2f s + %.2f s\n", s1, s2, q1, q2);
    std::printf("  ratio queue/script: %.3f (goal <= 1.02)\n", queueTime / scriptTime);
    std::printf("  goal %s\n", queueTime / scriptTime <= 1.02 ? "met" : "NOT met");
    return 0;
}
