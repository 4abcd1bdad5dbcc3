#pragma once

#include "fileidentity.h"
#include "files.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

// Where the output of a source goes.
//  - Folder: the chosen output folder, or "Tarnel Converted" beside the source.
//  - Name: the source's name without its extension, ".", the preset's extension.
//  - That name is kept when nothing answers to it, or when what answers is this source's own
//    earlier output of the same preset; then it is replaced. "This source" is the film, not the
//    name: its size, modification time and a fingerprint of its content (OutputRecord), so a new
//    film under an old name (a camera card refilled, another "video.mp4") never replaces the
//    earlier one's output. Whose a file is comes from this window's records of what it wrote
//    (the file by identity, with its size and time then) or from the record the output carries
//    on the disk, believed only while the file keeps the size and time it had. Another preset's
//    output of the same source (a car copy beside a phone copy) is another file and stays.
//    Anything else standing there — a listed source (by identity, however spelled), a file
//    another source's job of this window wrote or is writing, any other file of the user's — is
//    kept, and the output takes the first free name of "base (Tarnel).ext", "base (Tarnel 2).ext",
//    ...; a name longer than the volume takes is shortened (whole characters) to fit.
// The decision reads the disk: the run makes it on a copy of the window's records, off the main
// thread; the final move of the run never replaces a file that appears afterwards.
class OutputNaming
{
public:
    explicit OutputNaming(const FileIdentity &files = FileIdentity::disk());

    static const QByteArray defaultFolderName; // "Tarnel Converted"
    // Who makes an output: the source's identity (OutputRecord::sourceKey) and the preset.
    static QByteArray makerFor(const QByteArray &sourceKey, const QString &presetId);
    // The same for `source` as it is on the disk now (or, unreadable, by its path alone).
    QByteArray makerOf(const QByteArray &source, const QString &presetId) const;

    // The folder for outputs of `source`: `outputDirectory` when not empty, else the default
    // folder beside the source.
    static QByteArray folderFor(const QByteArray &source, const QByteArray &outputDirectory);

    // The listed sources: their files are never outputs. Counted, so the same file listed twice
    // stays protected until both are gone.
    void addSource(const Files::FileId &id);
    void removeSource(const Files::FileId &id);
    // Room for `more` sources; every source forgotten at once (the list has been emptied).
    void reserveSources(qsizetype more) { m_sources.reserve(m_sources.size() + more); }
    void clearSources() { m_sources.clear(); }

    struct Destination
    {
        QByteArray path;
        bool replaces = false; // the file there is this source's own earlier output
    };
    // The destination for `source` converted to `ext` into `outputDirectory` (empty: the
    // default folder). Names in `taken` count as occupied (names found taken at the final move).
    // `sourceKey`: the source's identity as the run read it from the file it holds; read from the
    // disk when not given.
    Destination decide(const QByteArray &source, const QString &presetId, const QString &ext,
                       const QByteArray &outputDirectory, const QSet<QByteArray> &taken = {},
                       const std::optional<QByteArray> &sourceKey = std::nullopt) const;

    // The longest name a folder takes, in bytes, for the names this decides (the volume's limit).
    // Test seam: 0 (the default) asks the volume.
    void setNameLimitForTesting(qint64 bytes) { m_nameLimit = bytes; }
    // `name` (base + mark + suffix) made to fit `limit` bytes by shortening `base` at a whole
    // UTF-8 character; empty when even one character of it does not fit.
    static QByteArray fitName(const QByteArray &base, const QByteArray &mark, const QByteArray &suffix,
                              qint64 limit);

    // A job of this window begins writing `path` for `maker` (makerFor). True when the name was
    // not yet recorded as this window's (then a failed write frees it again).
    bool beginWriting(const QByteArray &path, const QByteArray &maker);
    // The same, the maker read from the disk (makerOf).
    bool beginWriting(const QByteArray &path, const QByteArray &source, const QString &presetId)
    {
        return beginWriting(path, makerOf(source, presetId));
    }
    // The write has ended: with the file in place (its identity, size and time, read from the
    // disk, are recorded too), or not.
    void endWriting(const QByteArray &path, bool written, bool newEntry);
    // The same with the file in place already known (read off the main thread).
    void endWriting(const QByteArray &path, bool written, bool newEntry,
                    const std::optional<Files::FileStamp> &file);

private:
    // What answers to a candidate name: nothing, this source's own earlier output, or why it is kept.
    enum class Verdict {
        Free,
        Own,
        Source,      // a listed source
        ThisWindow,  // an output another source's job of this window wrote or is writing
        OtherPreset, // this source's output of another preset
        Occupied,    // any other file of the user's
    };
    static const char *why(Verdict verdict);
    Verdict verdict(const QByteArray &candidate, const QByteArray &maker, const std::optional<QByteArray> &key,
                    const QString &presetId, const std::optional<Files::FileId> &sourceId) const;

    struct Written
    {
        QByteArray maker;
        Files::FileStamp file; // as it was when it took its name
    };

    const FileIdentity &m_files;
    qint64 m_nameLimit = 0;
    QHash<Files::FileId, int> m_sources;
    QHash<QByteArray, QByteArray> m_writtenPaths; // output path → its maker
    QHash<Files::FileId, Written> m_writtenFiles; // output file → its maker
};
