/*
 * Holds one read-only descriptor so that later fstat and pread calls see the file that was opened,
 * even after its name is moved or replaced. open closes any earlier descriptor first, and the
 * destructor closes the last one. fingerprint hashes the size, then the first span and then the
 * last span, each read through that descriptor.
 */
#include "heldfile.h"

#include <QCryptographicHash>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Files {

HeldFile::~HeldFile()
{
    close();
}

bool HeldFile::open(const QByteArray &path)
{
    close();
    // Non-blocking: a FIFO put in the source's place meanwhile must not hold the opener.
    m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    return m_fd >= 0;
}

std::optional<HeldFile::Stamp> HeldFile::stamp() const
{
    struct stat st;
    // fstat on the held descriptor: the stamp is of the open file, wherever its name now leads.
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return std::nullopt;
    return Stamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::optional<QByteArray> HeldFile::fingerprint() const
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    const qint64 size = qint64(st.st_size);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(size));
    QByteArray buffer(fingerprintSpan, Qt::Uninitialized);
    const auto readAt = [&](qint64 offset, qint64 length) {
        qint64 got = 0;
        while (got < length) {
            // pread leaves the file offset alone. EINTR retries, a short read continues from got,
            // and 0 (end of file, as in a file shrunk since fstat) stops with what was read.
            const ssize_t r = ::pread(m_fd, buffer.data() + got, size_t(length - got), off_t(offset + got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                return false;
            if (r == 0)
                break;
            got += r;
        }
        hash.addData(QByteArrayView(buffer.constData(), got));
        return true;
    };
    // The whole file when it is no longer than the two spans.
    if (!readAt(0, qMin(size, fingerprintSpan)))
        return std::nullopt;
    if (size > fingerprintSpan) {
        // The tail starts no earlier than the first span ends, so no byte is hashed twice: a 1.5
        // MiB file hashes bytes 0 to 1 MiB, then the last 0.5 MiB; a 3 MiB file hashes its first
        // and last 1 MiB.
        const qint64 tailStart = qMax(fingerprintSpan, size - fingerprintSpan);
        if (!readAt(tailStart, size - tailStart))
            return std::nullopt;
    }
    return hash.result().toHex();
}

void HeldFile::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace Files
