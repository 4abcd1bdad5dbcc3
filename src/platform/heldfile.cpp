#include "heldfile.h"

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
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return std::nullopt;
    return Stamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

void HeldFile::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace Files
