#include "lockedfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Files {

LockedFile::~LockedFile()
{
    close();
}

int LockedFile::create(const QByteArray &path)
{
    close();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        ::unlink(path.constData());
        return e;
    }
    m_fd = fd;
    return 0;
}

void LockedFile::close()
{
    if (m_fd >= 0) {
        ::close(m_fd); // the lock goes with the last descriptor of this open file
        m_fd = -1;
    }
}

} // namespace Files
