#pragma once

#include "lockedfile.h"

#include <QByteArray>
#include <QString>

// The hidden file ffmpeg writes beside the destination: a short name (it fits wherever the
// destination's name fits) with the destination's extension (ffmpeg picks the container by it),
// made exclusively and held under a lock while it is written, so that other programs see it in
// use. The folder it was made in is kept open, so that the file is removed from that folder even
// when the folder has been renamed since. Removed when it goes away, unless it took its name.
// Every call but the name rules touches the volume: made, used and let go on the volume threads.
class TemporaryOutput
{
public:
    TemporaryOutput() = default;
    ~TemporaryOutput();
    TemporaryOutput(const TemporaryOutput &) = delete;
    TemporaryOutput &operator=(const TemporaryOutput &) = delete;

    // Makes a new hidden file for an output of `ext` in `folder`: 0, or the errno.
    int create(const QByteArray &folder, const QString &ext);

    const QByteArray &path() const { return m_path; }
    const QByteArray &name() const { return m_name; }

    // The file has taken its name: it is no longer removed.
    void keep() { m_kept = true; }
    // Flushes the entries of the folder it was made in (`folder` where that is not held open):
    // 0 or errno.
    int syncFolder(const QByteArray &folder) const;
    // Removes the file unless it was kept, and lets go of its lock and of the folder.
    void discard();

    // A new hidden name for an output of `ext`.
    static QByteArray makeName(const QString &ext);
    // True for a name made by makeName.
    static bool isName(const QByteArray &name);

    // Removes from `folder` the hidden files of runs that never ended (the program was killed),
    // `own` excepted: only those untouched for leftoverAgeSeconds and locked by nobody.
    static void removeLeftovers(const QByteArray &folder, const QByteArray &own);
    // A younger one may belong to a run that has made it and not yet locked it.
    static constexpr double leftoverAgeSeconds = 5;

private:
    QByteArray m_path;
    QByteArray m_name;
    Files::LockedFile m_lock;
    int m_folder = -1;
    bool m_kept = false;
};
