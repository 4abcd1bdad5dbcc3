// Probing 200 files through new jobs (the background pool) against ffprobe run on them one
// after another by a shell script with the same arguments.

#include "benchsupport.h"
#include "conversionqueue.h"
#include "tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include <cstdio>

// Compares probing 200 generated `.mkv` files through the conversion queue's jobs with running
// ffprobe on them one after another and in parallel with xargs, all using the same arguments. An
// event loop counts each job's infoChanged signal until 200 have arrived, and that wall time is
// compared with a shell script that holds one ffprobe command per file. The run fails if the
// script fails or if any answer lacks a positive duration. Otherwise it prints the speed-up
// against a goal of 0.7 times the number of cores.
static constexpr int fileCount = 200;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString ffmpeg = Tools::ffmpeg().value_or(QString());
    const QString ffprobe = Tools::ffprobe().value_or(QString());
    if (ffmpeg.isEmpty() || ffprobe.isEmpty())
        return 1;
    const QStringList files =
        Bench::makeSources(ffmpeg, dir.path(), fileCount, QStringLiteral("1"), QStringLiteral("File %1.mkv"), 3);
    if (files.isEmpty())
        return 1;
    // With set -e the script stops at the first failing ffprobe; a negative time from timeScript
    // is then treated as failure.
    QByteArray script = "set -e\n";
    for (const QString &f : files)
        script += Bench::commandLine(ffprobe, MediaInfo::probeArguments(f));
    // A single probe is run first so that start-up costs fall outside both timings.
    Bench::timeScript(Bench::commandLine(ffprobe, MediaInfo::probeArguments(files.first()))); // warm-up

    // Through jobs: from add until the last job has its answer.
    ConversionQueue queue;
    QList<QUrl> urls;
    for (const QString &f : files)
        urls.append(QUrl::fromLocalFile(f));
    QEventLoop loop;
    int answered = 0;
    int known = 0;
    QElapsedTimer timer;
    timer.start();
    queue.list()->add(urls);
    for (const auto &job : queue.list()->jobList())
        QObject::connect(job.get(), &Job::infoChanged, &loop, [&, j = job.get()] {
            // Only answers with a positive duration count as known; all 200 must be known to pass.
            known += j->info().duration > 0;
            if (++answered == fileCount)
                loop.quit();
        });
    loop.exec();
    const double jobs = timer.nsecsElapsed() / 1e9;

    const double sequential = Bench::timeScript(script);
    // What the machine gives right now to the same probes run in parallel by xargs.
    QByteArray list;
    for (const QString &f : files)
        list += QFile::encodeName(f) + '\0';
    QFile listFile(dir.filePath("list"));
    listFile.open(QIODevice::WriteOnly);
    listFile.write(list);
    listFile.close();
    QByteArray xargs =
        "xargs -0 -P " + QByteArray::number(Bench::cores()) + " -I{} " + Bench::shellQuote(ffprobe);
    for (const QString &a : MediaInfo::probeArguments(QStringLiteral("{}")))
        xargs += ' ' + (a == QStringLiteral("{}") ? QByteArray("{}") : Bench::shellQuote(a));
    const double parallel =
        Bench::timeScript(xargs + " <" + Bench::shellQuote(listFile.fileName()) + " >/dev/null 2>&1\n");
    if (sequential < 0 || known != fileCount) {
        std::fprintf(stderr, "probes with a duration: %d of %d\n", known, fileCount);
        return 1;
    }
    const double speedUp = sequential / jobs;
    // For example, 8 cores give a goal of 5.6; a 10 s script against 2 s through jobs is a
    // speed-up of 5.0.
    const double goal = 0.7 * Bench::cores();
    std::printf("probing %d files, %d cores, load average %s\n", fileCount, Bench::cores(),
                Bench::loadAverage().constData());
    std::printf("  ffprobe one after another: %.2f s\n  through new jobs:          %.2f s\n", sequential,
                jobs);
    std::printf("  (xargs -P %d ffprobe:      %.2f s, speed-up %.2f: what the machine allows now)\n",
                Bench::cores(), parallel, sequential / parallel);
    std::printf("  speed-up: %.2f (goal >= %.2f = 0.7 x %d cores)\n", speedUp, goal, Bench::cores());
    std::printf("  goal %s\n", speedUp >= goal ? "met" : "NOT met");
    return 0;
}
