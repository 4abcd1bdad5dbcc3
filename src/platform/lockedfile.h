#pragma once

#include <QByteArray>

namespace Files {

// A new file that nobody else can have made, held under an exclusive advisory lock (flock) for
// as long as this object lives. The lock tells other processes that the file is in use.
class LockedFile
{
public:
    LockedFile() = default;
    ~LockedFile();
    LockedFile(const LockedFile &) = delete;
    LockedFile &operator=(const LockedFile &) = delete;

    // Creates `path` exclusively and locks it. On failure returns the errno.
    int create(const QByteArray &path);
    // Lets go of the lock and the file (the file itself stays).
    void close();

private:
    int m_fd = -1;
};

} // namespace Files
