// What the read-back of a finished output costs next to the conversion: a 60 s 1080p source
// converted with the head-unit preset through the queue; the time the job spends saving (read-back,
// flush, move: from `saving` to done) against the whole conversion, and the read-back alone
// (index layout + ffprobe) repeated on the finished file.

#include "benchsupport.h"
#include "conversionqueue.h"
#include "files.h"
#include "outputcheck.h"
#include "tools.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/readback-XXXXXX"));
    const QString ffmpeg = Tools::ffmpeg().value_or(QString());
    if (ffmpeg.isEmpty() || !dir.isValid())
        return 1;
    const QString source = dir.filePath(QStringLiteral("Film.mkv"));
    if (!Bench::run(ffmpeg,
                    {"-y", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=60",
                     "-f", "lavfi", "-i", "sine=frequency=440:duration=60", "-c:v", "libx264", "-preset",
                     "ultrafast", "-c:a", "aac", source}))
        return 1;

    ConversionQueue queue;
    queue.settings()->setPresetId(QStringLiteral("columbus"));
    queue.list()->add({QUrl::fromLocalFile(source)});
    QEventLoop loop;
    QObject::connect(queue.runner(), &BatchRunner::batchFinished, &loop, &QEventLoop::quit);
    // Wait for the probe first, so that the conversion alone is timed.
    Job *job = queue.list()->jobList().first().get();
    while (job->info().duration <= 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QElapsedTimer timer;
    qint64 savingFrom = -1;
    QObject::connect(job, &Job::savingChanged, job, [&] {
        if (job->isSaving())
            savingFrom = timer.nsecsElapsed();
    });
    timer.start();
    queue.runner()->start();
    loop.exec();
    const double total = timer.nsecsElapsed() / 1e9;
    const double saving = savingFrom < 0 ? -1 : (timer.nsecsElapsed() - savingFrom) / 1e9;
    if (job->state() != Job::State::Done) {
        std::fprintf(stderr, "conversion failed: %s\n", qPrintable(job->message()));
        return 1;
    }

    const QByteArray output = QFile::encodeName(job->outputURL().toLocalFile());
    // The read-back as the run makes it now (the container's own index) against the earlier one
    // (the index's layout and ffprobe), five of each, alternating.
    QList<double> indexReads, probeReads;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        const OutputCheck::Index index = OutputCheck::index(output, QStringLiteral("mp4"));
        const std::optional<MediaInfo> facts = OutputCheck::containerFacts(output, QStringLiteral("mp4"));
        indexReads.append(t.nsecsElapsed() / 1e9);
        if (index != OutputCheck::Index::Present || !facts || facts->duration < 59)
            return 1;
        t.restart();
        const OutputCheck::Index again = OutputCheck::index(output, QStringLiteral("mp4"));
        const MediaInfo info = MediaInfo::probe(output);
        probeReads.append(t.nsecsElapsed() / 1e9);
        if (again != OutputCheck::Index::Present || info.duration < 59)
            return 1;
    }
    std::sort(indexReads.begin(), indexReads.end());
    std::sort(probeReads.begin(), probeReads.end());
    const double readBack = indexReads.at(indexReads.size() / 2);
    const double probed = probeReads.at(probeReads.size() / 2);
    std::printf("conversion %.2f s (60 s 1080p -> columbus, %.1f MB); saving phase %.3f s (%.2f %%); "
                "read-back alone, median of 5: %.4f s (%.3f %%) from the container's index, %.3f s with "
                "ffprobe (ratio %.4f); load average %s\n",
                total, job->outputSize() / 1e6, saving, 100 * saving / total, readBack, 100 * readBack / total,
                probed, readBack / probed, Bench::loadAverage().constData());
    return 0;
}
