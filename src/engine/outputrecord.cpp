/*
 * Reads and writes the records that say which source and preset an output came from. Records are
 * stored in two ways: as one line of text (`text`/`parse`), or as an entry in the hidden folder
 * file. In that file each line is the output's name in hex, a space, then the record text.
 * `folderEntry` reads that file by path. `setFolderEntry` rewrites it under an open folder
 * descriptor, dropping entries whose files are gone. `describes` then checks a parsed record
 * against the output's current size and time.
 */
#include "outputrecord.h"

#include "heldfile.h"

#include <QList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OutputRecord {

namespace {

// Leads every record text; `parse` rejects any other mark, so a record of another format is not
// believed.
constexpr char version[] = "tarnel-output-1";

// The whole of a small file held open; none when it cannot be read.
std::optional<QByteArray> readAll(int fd)
{
    QByteArray all;
    // Read in 64 KiB pieces until end of file; a read cut short by a signal (EINTR) is retried.
    char buffer[65536];
    for (;;) {
        const ssize_t r = ::read(fd, buffer, sizeof buffer);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return std::nullopt;
        if (r == 0)
            return all;
        all.append(buffer, qsizetype(r));
        // Above 16 MiB the read stops and gives nothing, so an unexpectedly large file is never
        // loaded whole.
        if (all.size() > 16 * 1024 * 1024)
            return std::nullopt; // not a record of ours
    }
}

int writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked; the loop goes on from where it stopped until
        // all are written, returning the first errno or 0.
        const ssize_t w = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            return errno;
        done += w;
    }
    return 0;
}

// "name-as-hex record-text" lines.
QList<std::pair<QByteArray, QByteArray>> entries(const QByteArray &file)
{
    QList<std::pair<QByteArray, QByteArray>> list;
    for (const QByteArray &line : file.split('\n')) {
        const qsizetype space = line.indexOf(' ');
        // An empty line, a line starting with a space or one with no space at all has no name and
        // is skipped.
        if (space <= 0)
            continue;
        // Names are kept in hex, so an output name holding spaces or newlines still fits on one
        // line.
        list.append({QByteArray::fromHex(line.left(space)), line.mid(space + 1)});
    }
    return list;
}

} // namespace

QByteArray sourceKey(qint64 size, qint64 modifiedNs, const QByteArray &fingerprint)
{
    // For example, size 1000, time 5 and fingerprint F give "1000 5 F"; `parse` splits on the same
    // spaces.
    return QByteArray::number(size) + ' ' + QByteArray::number(modifiedNs) + ' ' + fingerprint;
}

std::optional<QByteArray> sourceKeyOf(const QByteArray &path)
{
    Files::HeldFile file;
    if (!file.open(path))
        return std::nullopt;
    const std::optional<Files::HeldFile::Stamp> stamp = file.stamp();
    const std::optional<QByteArray> fingerprint = file.fingerprint();
    // The file must give both its stamp and its fingerprint; without either there is no key.
    if (!stamp || !fingerprint)
        return std::nullopt;
    return sourceKey(stamp->size, stamp->modifiedNs, *fingerprint);
}

QByteArray text(const Record &record)
{
    // Seven space-separated fields: the mark, the three of the source key, the preset, the
    // output's size and its time.
    return QByteArray(version) + ' ' + record.source + ' ' + record.preset + ' ' +
           QByteArray::number(record.outputSize) + ' ' + QByteArray::number(record.outputModifiedNs);
}

std::optional<Record> parse(const QByteArray &text)
{
    const QList<QByteArray> f = text.trimmed().split(' ');
    // Anything but exactly seven fields is refused, including a fingerprint or preset holding a
    // space.
    if (f.size() != 7 || f.at(0) != version)
        return std::nullopt;
    Record r;
    bool sizeOk = false;
    bool timeOk = false;
    bool sourceSizeOk = false;
    bool sourceTimeOk = false;
    // The source's size and time are only checked to be numbers; they stay as text in the key.
    f.at(1).toLongLong(&sourceSizeOk);
    f.at(2).toLongLong(&sourceTimeOk);
    // Rejoined with single spaces, so the key compares equal to what `sourceKey` builds.
    r.source = f.at(1) + ' ' + f.at(2) + ' ' + f.at(3);
    r.preset = f.at(4);
    r.outputSize = f.at(5).toLongLong(&sizeOk);
    r.outputModifiedNs = f.at(6).toLongLong(&timeOk);
    if (!sizeOk || !timeOk || !sourceSizeOk || !sourceTimeOk || f.at(3).isEmpty() || r.preset.isEmpty())
        return std::nullopt;
    return r;
}

bool describes(const Record &record, const Files::FileStamp &output, qint64 slackNs)
{
    // With slack 2 s, a record time of 10.0 s matches an output at 11.5 s but not at 12.5 s; the
    // size must match exactly.
    return record.outputSize == output.size && qAbs(record.outputModifiedNs - output.modifiedNs) <= slackNs;
}

std::optional<QByteArray> folderEntry(const QByteArray &folderPath, const QByteArray &name)
{
    const QByteArray path = folderPath + '/' + folderFileName;
    // O_NOFOLLOW refuses a symlink in the record file's place, and O_NONBLOCK keeps a FIFO there
    // from blocking the open.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    std::optional<QByteArray> all;
    // Only a regular file is read; anything else counts as no record.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        all = readAll(fd);
    ::close(fd);
    if (!all)
        return std::nullopt;
    std::optional<QByteArray> found;
    // When a name appears more than once, each later line overwrites the earlier result.
    for (const auto &[entryName, record] : entries(*all))
        if (entryName == name)
            found = record; // the last one stands
    return found;
}

int setFolderEntry(int folder, const QByteArray &name, const QByteArray &recordText)
{
    // An absent or unreadable record file leaves nothing to keep; the new file then holds this
    // entry alone.
    QByteArray kept;
    if (const int fd = ::openat(folder, folderFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        fd >= 0) {
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            if (const std::optional<QByteArray> all = readAll(fd)) {
                for (const auto &[entryName, record] : entries(*all)) {
                    struct stat there;
                    // The file is checked by name inside the held folder without following a
                    // symlink, so an entry stays while anything stands under its name.
                    if (entryName == name ||
                        ::fstatat(folder, entryName.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0)
                        continue; // replaced below, or its file is gone
                    kept += entryName.toHex() + ' ' + record + '\n';
                }
            }
        }
        ::close(fd);
    }
    // The new entry goes last, so `folderEntry` finds it even if an old line for the name
    // survived.
    kept += name.toHex() + ' ' + recordText + '\n';
    const QByteArray newName = QByteArray(folderFileName) + ".new";
    ::unlinkat(folder, newName.constData(), 0); // left by a run that was cut short
    // O_EXCL makes this a fresh file; a leftover was removed just above.
    const int fd = ::openat(folder, newName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    int e = writeAll(fd, kept);
    // Flushed before the rename, so the name never points at a file whose bytes are not yet on the
    // disk.
    if (e == 0 && ::fsync(fd) != 0)
        e = errno;
    ::close(fd);
    // The rename swaps the whole file at once: a reader sees either the old record file or the new
    // one, never a mix.
    if (e == 0 && ::renameat(folder, newName.constData(), folder, folderFileName) != 0)
        e = errno;
    // On any failure the partial new file is removed and the old record file stays as it was.
    if (e != 0)
        ::unlinkat(folder, newName.constData(), 0);
    return e;
}

} // namespace OutputRecord
