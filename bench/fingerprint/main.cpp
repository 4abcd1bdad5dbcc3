// What the source's fingerprint (a hash of its size, first and last MiB) costs on a big file: a
// file of random bytes (4 GiB unless given in GiB as the first argument) in the folder given as
// the second argument (the temporary folder unless given), fingerprinted with its pages dropped
// from the cache first (as a film not read lately) and again warm; median of 5 each. For
// comparison, one cold read of the whole file, what a full hash would at least cost.

#include "heldfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

void dropCache(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY);
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 gib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 4;
    QTemporaryDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) + "/bench-fingerprint-XXXXXX"
                               : QDir::tempPath() + "/bench-fingerprint-XXXXXX");
    const QByteArray path = QFile::encodeName(dir.filePath("film.ts"));
    {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QByteArray block(8 * 1024 * 1024, Qt::Uninitialized);
        for (qint64 written = 0; written < gib * 1024 * 1024 * 1024; written += block.size()) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            if (::write(fd, block.constData(), size_t(block.size())) != block.size())
                return 1;
        }
        ::close(fd);
    }
    QList<double> cold;
    QList<double> warm;
    QByteArray first;
    for (int i = 0; i < 5; ++i) {
        dropCache(path);
        Files::HeldFile file;
        file.open(path);
        QElapsedTimer t;
        t.start();
        const std::optional<QByteArray> f = file.fingerprint();
        cold.append(t.nsecsElapsed() / 1e6);
        if (!f || (!first.isEmpty() && *f != first))
            return 2;
        first = *f;
        t.start();
        file.fingerprint();
        warm.append(t.nsecsElapsed() / 1e6);
    }
    dropCache(path);
    QElapsedTimer t;
    t.start();
    {
        const int fd = ::open(path.constData(), O_RDONLY);
        QByteArray block(8 * 1024 * 1024, Qt::Uninitialized);
        while (::read(fd, block.data(), size_t(block.size())) > 0) {
        }
        ::close(fd);
    }
    const double whole = t.nsecsElapsed() / 1e6;
    std::printf("file %lld GiB: fingerprint cold %.2f ms, warm %.2f ms (median of 5); whole file read cold %.0f ms\n",
                gib, median(cold), median(warm), whole);
    return 0;
}
