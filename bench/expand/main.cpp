// expand on a generated tree of 100,000 files in 5,000 folders against
// `find DIR -type f | sort -V` on the same tree. Best of three runs each.

#include "benchsupport.h"
#include "conversionqueue.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The tree has folderCount / 100 seasons of 100 shows each, so folderCount must be a multiple of
// 100: 5050 would still make 5,000 folders and fail the count check below.
static constexpr int folderCount = 5000;
static constexpr int filesPerFolder = 20;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The tree is built with POSIX calls on the encoded path bytes; a failed mkdir or open is not
    // reported, and only the file count checked at the end shows it.
    const QByteArray root = QFile::encodeName(dir.filePath("tree"));
    ::mkdir(root.constData(), 0755);
    // 50 seasons of 100 folders of 20 episodes: two levels of folders below the root.
    for (int season = 0; season < folderCount / 100; ++season) {
        const QByteArray s = root + "/Season " + QByteArray::number(season + 1);
        ::mkdir(s.constData(), 0755);
        for (int show = 0; show < 100; ++show) {
            const QByteArray f = s + "/Show " + QByteArray::number(show + 1);
            ::mkdir(f.constData(), 0755);
            for (int ep = 0; ep < filesPerFolder; ++ep) {
                const QByteArray file = f + "/Ep " + QByteArray::number(ep + 1) + ".mkv";
                // Each empty file is closed at once, so only one descriptor is open at a time
                // across the 100,000 files.
                const int fd = ::open(file.constData(), O_CREAT | O_WRONLY, 0644);
                if (fd >= 0)
                    ::close(fd);
            }
        }
    }

    const QUrl url = QUrl::fromLocalFile(QFile::decodeName(root));
    // A start of 1e9 seconds lets the first run's time always become the best.
    double expandBest = 1e9;
    qsizetype found = 0;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        // found keeps the last run's count, since all three runs walk the same unchanged tree.
        found = MediaFiles::expand({url}).size();
        expandBest = std::min(expandBest, timer.nsecsElapsed() / 1e9);
    }
    double findBest = 1e9;
    for (int i = 0; i < 3; ++i)
        findBest = std::min(findBest, Bench::timeScript("find " + Bench::shellQuote(QFile::decodeName(root)) +
                                                        " -type f | sort -V >/dev/null\n"));
    // Expected 5,000 × 20 = 100,000; any other count exits with 1 before the ratio is printed.
    if (found != folderCount * filesPerFolder) {
        std::fprintf(stderr, "expand found %lld files\n", qlonglong(found));
        return 1;
    }
    std::printf("expand of %d files in %d folders, %d cores, load average %s\n", folderCount * filesPerFolder,
                folderCount, Bench::cores(), Bench::loadAverage().constData());
    std::printf("  find | sort -V: %.3f s\n  expand:         %.3f s\n", findBest, expandBest);
    // Above 1 means expand is slower; for example, 0.30 s against 0.20 s gives 1.50, which still
    // meets the goal.
    std::printf("  ratio: %.2f (goal <= 1.5)\n", expandBest / findBest);
    std::printf("  goal %s\n", expandBest / findBest <= 1.5 ? "met" : "NOT met");
    return 0;
}
