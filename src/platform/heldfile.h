#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace Files {

// A source held open from the launch of the program that reads it, so that what that program
// read can be judged at the end whatever has happened to the name since (moved, renamed,
// removed, replaced).
class HeldFile
{
public:
    HeldFile() = default;
    ~HeldFile();
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    // Opens `path` for reading; false when it cannot be opened.
    bool open(const QByteArray &path);
    // Size and modification time as they are now; none when they cannot be read.
    struct Stamp
    {
        qint64 size = 0;
        qint64 modifiedNs = 0;
        friend bool operator==(const Stamp &, const Stamp &) = default;
    };
    std::optional<Stamp> stamp() const;
    // What tells this file's content from another's at little cost, whatever its size: a hash
    // (SHA-256, as hex) of its size, its first and its last fingerprintSpan bytes; none when it
    // cannot be read.
    std::optional<QByteArray> fingerprint() const;
    static constexpr qint64 fingerprintSpan = 1024 * 1024;
    void close();

private:
    int m_fd = -1;
};

} // namespace Files
