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
//    earlier output of the same preset (written by this window from this source with this preset,
//    or marked so on disk); then it is replaced. Another preset's output of the same source (a car
//    copy beside a phone copy) is another file and stays. Anything else standing there — a listed source (by
//    identity, however spelled), a file another source's job of this window wrote or is writing, any other
//    file of the user's — is kept, and the output takes the first free name of "base (Tarnel).ext", "base
//    (Tarnel 2).ext", ...
// The decision reads the disk: the run makes it on a copy of the window's records, off the main
// thread; the final move of the run never replaces a file that appears afterwards.
class OutputNaming
{
public:
    explicit OutputNaming(const FileIdentity &files = FileIdentity::disk());

    static const QByteArray defaultFolderName; // "Tarnel Converted"
    static constexpr char markAttribute[] = "user.tarnel.source";

    // The mark of an output of `source` made with the preset `presetId`.
    static QByteArray markFor(const QByteArray &source, const QString &presetId);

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
    Destination decide(const QByteArray &source, const QString &presetId, const QString &ext,
                       const QByteArray &outputDirectory, const QSet<QByteArray> &taken = {}) const;

    // A job of this window begins writing `path` from `source` with the preset `presetId`. True
    // when the name was not yet recorded as this window's (then a failed write frees it again).
    bool beginWriting(const QByteArray &path, const QByteArray &source, const QString &presetId);
    // The write has ended: with the file in place (its identity, read from the disk, is recorded
    // too), or not.
    void endWriting(const QByteArray &path, bool written, bool newEntry);
    // The same with the identity of the file in place already known (read off the main thread).
    void endWriting(const QByteArray &path, bool written, bool newEntry,
                    const std::optional<Files::FileId> &file);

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
    Verdict verdict(const QByteArray &candidate, const QByteArray &maker, const QByteArray &source,
                    const QString &presetId, const std::optional<Files::FileId> &sourceId) const;

    const FileIdentity &m_files;
    QHash<Files::FileId, int> m_sources;
    // The maker of an output is markFor(source, preset id), as on the disk.
    QHash<QByteArray, QByteArray> m_writtenPaths;    // output path → its maker
    QHash<Files::FileId, QByteArray> m_writtenFiles; // output file → its maker
};
