#pragma once

#include "files.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The hidden file ffmpeg writes, in a private folder of its own beside the destination, so that
// nobody else can put anything in its place. The folder (".tarnel-XXXXXX", only this user may
// enter it) is made exclusively and held open, and so is the file inside it (".tarnel-XXXXXX.ext":
// a short name that fits wherever the destination's fits, with the destination's extension, by
// which ffmpeg picks the container), locked while it is written so that other programs see it in
// use. Nothing after its making goes by the folder's name: ffmpeg and ffprobe are handed the
// private folder as a descriptor and reach the file as /proc/self/fd/N/name, the flush goes through
// the file's own descriptor, and the move from the private folder into the output folder (also
// held open since the making) refuses a file that is not the one made. Another user who renames or
// swaps the names meanwhile (a shared folder without the sticky bit) redirects nothing.
// Removed, with its folder, when it goes away, unless it took its name.
// Every call but the name rules touches the volume: made, used and let go on the volume threads.
class TemporaryOutput
{
public:
    TemporaryOutput() = default;
    ~TemporaryOutput();
    TemporaryOutput(const TemporaryOutput &) = delete;
    TemporaryOutput &operator=(const TemporaryOutput &) = delete;

    // Makes a new private folder in `folder` and the hidden file for an output of `ext` in it:
    // 0, or the errno.
    int create(const QByteArray &folder, const QString &ext);

    // How ffmpeg, ffprobe and this process reach the file: through the private folder's
    // descriptor ("/proc/self/fd/N/.tarnel-XXXXXX.ext"). A child needs descriptors() passed.
    const QByteArray &path() const { return m_path; }
    // The descriptors a child that is handed path() must get.
    QList<int> descriptors() const;
    // The file's hidden name, and that of its private folder.
    const QByteArray &name() const { return m_name; }
    const QByteArray &folderName() const { return m_folderName; }

    // Size and modification time of the file made, by its descriptor.
    std::optional<Files::FileStamp> stamp() const;
    // Flushes the file's data, size and attributes, through its own descriptor: 0 or errno.
    int sync() const;
    // Sets an extended attribute on the file, by its descriptor: 0 or errno (ENOTSUP where the
    // volume keeps none).
    int setAttribute(const char *name, const QByteArray &value) const;
    // True when the output folder the file was made in is still the one `folder` names.
    bool isIn(const QByteArray &folder) const;
    // Moves the file made to `name` in the output folder: over what stands there only when
    // `replacing`, never over anything otherwise. Refused (Failed) when what stands in the private
    // folder is not the file made.
    Files::MoveResult moveTo(const QByteArray &name, bool replacing, int *error);
    // The output folder, held open since the making.
    int folderDescriptor() const { return m_folder; }
    // Removes `name` from the output folder when it is the file made (it took that name and
    // cannot stay): true when removed.
    bool removeTaken(const QByteArray &name);
    // The file has taken its name: it is no longer removed.
    void keep() { m_kept = true; }
    // Flushes the entries of the output folder it was made in (the name just given): 0 or errno.
    int syncFolder() const;
    // Removes the file unless it was kept, and the private folder, and lets go of the descriptors.
    void discard();

    // A new hidden name for an output of `ext`; the private folder's name is the same without the
    // extension.
    static QByteArray makeName(const QString &ext);
    // True for a name made by makeName.
    static bool isName(const QByteArray &name);
    // True for the name of a private folder.
    static bool isFolderName(const QByteArray &name);

    // Removes from `folder` the private folders and hidden files of runs that never ended (the
    // program was killed), `own` (a private folder's name) excepted: only those untouched for
    // leftoverAgeSeconds and locked by nobody.
    static void removeLeftovers(const QByteArray &folder, const QByteArray &own);
    // A younger one may belong to a run that has made it and not yet locked it.
    static constexpr double leftoverAgeSeconds = 5;

private:
    bool isTheFileMade() const;
    void removePrivateFolder();

    QByteArray m_path;
    QByteArray m_name;
    QByteArray m_folderName;
    int m_folder = -1;  // the output folder
    int m_private = -1; // the private folder inside it
    int m_file = -1;    // the file made, locked
    bool m_kept = false;
};
