/*
 * Chooses the path for a source's output and keeps this window's view of which names are its own.
 * `decide` builds the folder (a "Tarnel Converted" folder beside the source, or the chosen
 * directory), takes the source's base name and the preset's extension, fits them to the folder's
 * name limit, then asks `verdict` of each candidate, adding " (Tarnel)", " (Tarnel 2)" and so on
 * until one is free or is this source's own earlier output of this preset. `verdict` weighs listed
 * sources (`m_sources`), paths being written (`m_writtenPaths`), files written (`m_writtenFiles`,
 * by identity and stamp) and the records kept on the disk. `beginWriting` reserves a path before a
 * job writes and `endWriting` settles it.
 */
#include "outputnaming.h"

#include "enginelog.h"
#include "nativeurl.h"
#include "outputrecord.h"

#include <QFile>

namespace {

// The longest name the folder (or, before it is made, its nearest existing parent) takes, and
// never more than 255 bytes: FAT counts its limit of 255 in UTF-16 units, which a name of 255
// bytes never passes.
qint64 nameLimit(QByteArray folder)
{
    // Climbs to the nearest existing folder, stopping at a one-byte path such as "/".
    while (folder.size() > 1 && Files::kind(folder) != Files::Kind::Folder)
        folder = NativeUrl::folder(folder);
    return qMin<qint64>(255, Files::maxNameLength(folder));
}

} // namespace

const QByteArray OutputNaming::defaultFolderName = QByteArrayLiteral("Tarnel Converted");

OutputNaming::OutputNaming(const FileIdentity &files) : m_files(files) {}

QByteArray OutputNaming::makerFor(const QByteArray &sourceKey, const QString &presetId)
{
    // A NUL byte separates the source's key from the preset id.
    return sourceKey + '\0' + presetId.toUtf8();
}

QByteArray OutputNaming::makerOf(const QByteArray &source, const QString &presetId) const
{
    if (const std::optional<QByteArray> key = m_files.sourceKey(source))
        return makerFor(*key, presetId);
    // Unreadable: known by its path alone, which no record on the disk ever matches.
    return makerFor("path " + source.toHex(), presetId);
}

QByteArray OutputNaming::fitName(const QByteArray &base, const QByteArray &mark, const QByteArray &suffix,
                                 qint64 limit)
{
    // Example: limit 255, mark " (Tarnel)" (9 bytes), suffix ".mp4" (4 bytes) gives room 242; a
    // 300-byte base is cut to 242 bytes, or fewer to stay on a character boundary.
    const qint64 room = limit - mark.size() - suffix.size();
    if (base.size() <= room)
        return base + mark + suffix;
    // Nothing fits; the empty result makes the caller use the unfitted name.
    if (room <= 0)
        return {};
    qsizetype cut = qsizetype(room);
    // Never inside a character: back to the first byte of the one cut through.
    while (cut > 0 && (quint8(base.at(cut)) & 0xC0) == 0x80)
        --cut;
    // Every byte up to the cut continued one character, so no whole character fits.
    if (cut == 0)
        return {};
    return base.left(cut) + mark + suffix;
}

QByteArray OutputNaming::folderFor(const QByteArray &source, const QByteArray &outputDirectory)
{
    if (outputDirectory.isEmpty())
        return NativeUrl::folder(source) + '/' + defaultFolderName;
    QByteArray folder = outputDirectory;
    // Trailing slashes go, but a lone "/" stays.
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    return folder;
}

void OutputNaming::addSource(const Files::FileId &id)
{
    // Counted: a file listed twice stays a source until it is removed twice.
    ++m_sources[id];
}

void OutputNaming::removeSource(const Files::FileId &id)
{
    const auto it = m_sources.find(id);
    // An unknown id is ignored; the entry goes when its count reaches zero.
    if (it != m_sources.end() && --it.value() <= 0)
        m_sources.erase(it);
}

OutputNaming::Verdict OutputNaming::verdict(const QByteArray &candidate, const QByteArray &maker,
                                            const std::optional<QByteArray> &key, const QString &presetId,
                                            const std::optional<Files::FileId> &sourceId) const
{
    const auto writtenByPath = m_writtenPaths.constFind(candidate);
    if (!m_files.occupied(candidate)) {
        // Nothing there yet, but another job of this window may be about to put its output there.
        if (writtenByPath != m_writtenPaths.cend() && writtenByPath.value() != maker)
            return Verdict::ThisWindow;
        return Verdict::Free;
    }
    const std::optional<Files::FileStamp> stamp = m_files.stamp(candidate);
    // The file being converted, or any listed source, is never replaced.
    if (stamp && ((sourceId && stamp->id == *sourceId) || m_sources.contains(stamp->id)))
        return Verdict::Source;
    // A file this window wrote is known by identity, and only while it is as it was written; the
    // name alone speaks for it only where the file cannot be identified. Another file put under
    // that name since, or the file rewritten, is not this window's.
    if (stamp) {
        const auto byFile = m_writtenFiles.constFind(stamp->id);
        if (byFile != m_writtenFiles.cend()) {
            // A file rewritten since this window wrote it is no longer its own.
            if (byFile->file.size != stamp->size || byFile->file.modifiedNs != stamp->modifiedNs)
                return Verdict::Occupied;
            return byFile->maker == maker ? Verdict::Own : Verdict::ThisWindow;
        }
    } else if (writtenByPath != m_writtenPaths.cend()) {
        // No identity to go by: the path this window wrote speaks for the file.
        return writtenByPath.value() == maker ? Verdict::Own : Verdict::ThisWindow;
    }
    bool fromFolder = false;
    const std::optional<QByteArray> text = m_files.record(candidate, &fromFolder);
    const std::optional<OutputRecord::Record> record = text ? OutputRecord::parse(*text) : std::nullopt;
    // The record must describe the file as it is now; a record kept in the folder's file is
    // allowed the FAT time slack.
    if (!record || !stamp ||
        !OutputRecord::describes(*record, *stamp, fromFolder ? OutputRecord::fatTimeSlackNs : 0))
        return Verdict::Occupied;
    // A record of another source, or no key for this one, leaves the file alone.
    if (!key || record->source != *key)
        return Verdict::Occupied;
    // The same source with another preset gets a marked name, not a replacement.
    return record->preset == presetId.toUtf8() ? Verdict::Own : Verdict::OtherPreset;
}

OutputNaming::Destination OutputNaming::decide(const QByteArray &source, const QString &presetId,
                                               const QString &ext, const QByteArray &outputDirectory,
                                               const QSet<QByteArray> &taken,
                                               const std::optional<QByteArray> &sourceKey) const
{
    // The key handed in by the caller wins over reading the source again.
    const std::optional<QByteArray> key = sourceKey ? sourceKey : m_files.sourceKey(source);
    const QByteArray maker = key ? makerFor(*key, presetId) : makerOf(source, presetId);
    const QByteArray name = NativeUrl::fileName(source);
    const qsizetype dot = name.lastIndexOf('.');
    // `dot > 0` keeps a name such as ".clip" whole; "clip.mov" gives "clip".
    const QByteArray base = dot > 0 ? name.left(dot) : name;
    const QByteArray folder = folderFor(source, outputDirectory);
    // The root folder already ends in "/", so no second one is added.
    const QByteArray prefix = folder == "/" ? folder : folder + '/';
    const QByteArray suffix = '.' + ext.toUtf8();
    const std::optional<Files::FileId> sourceId = m_files.identity(source);
    // A positive `m_nameLimit` takes the place of the folder's own limit.
    const qint64 limit = m_nameLimit > 0 ? m_nameLimit : nameLimit(folder);
    const auto named = [&](const QByteArray &mark) {
        const QByteArray fitted = fitName(base, mark, suffix, limit);
        return prefix + (fitted.isEmpty() ? base + mark + suffix : fitted);
    };

    QByteArray candidate = named({});
    const QByteArray first = candidate;
    const char *passedOver = nullptr; // why the first candidate was not taken
    const auto decided = [&](const QByteArray &path, bool replaces, const char *reason) -> Destination {
        if (passedOver)
            qCInfo(namingLog).noquote().nospace()
                << "output of " << QFile::decodeName(source) << ": " << QFile::decodeName(path) << " ("
                << QFile::decodeName(NativeUrl::fileName(first)) << " is " << passedOver << ")";
        else
            qCInfo(namingLog).noquote().nospace() << "output of " << QFile::decodeName(source) << ": "
                                                  << QFile::decodeName(path) << " (" << reason << ")";
        return {path, replaces};
    };
    // Bounded, so that a folder that answers to every name cannot hold the window.
    for (int n = 1; n <= 100000; ++n) {
        // A name found taken at the move is passed over without asking the disk again.
        const Verdict v = taken.contains(candidate) ? Verdict::Occupied
                                                    : verdict(candidate, maker, key, presetId, sourceId);
        if (v == Verdict::Free || v == Verdict::Own)
            return decided(candidate, v == Verdict::Own, why(v));
        // Only the first candidate's reason is logged.
        if (!passedOver)
            passedOver = taken.contains(candidate) ? "found taken at the move" : why(v);
        const QByteArray mark =
            n == 1 ? QByteArrayLiteral(" (Tarnel)") : " (Tarnel " + QByteArray::number(n) + ')';
        candidate = named(mark);
    }
    // Out of attempts: the last candidate, marked as not replacing anything.
    return decided(candidate, false, "no free name found");
}

const char *OutputNaming::why(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Free:
        return "free";
    case Verdict::Own:
        return "replaces the earlier output of this source and preset";
    case Verdict::Source:
        return "a listed source";
    case Verdict::ThisWindow:
        return "another job's output";
    case Verdict::OtherPreset:
        return "this source's output of another preset";
    case Verdict::Occupied:
        break;
    }
    // Occupied leaves the switch and lands here.
    return "another file, kept";
}

bool OutputNaming::beginWriting(const QByteArray &path, const QByteArray &maker)
{
    // A path already reserved or written by this window is refused.
    if (m_writtenPaths.contains(path))
        return false;
    m_writtenPaths.insert(path, maker);
    return true;
}

void OutputNaming::endWriting(const QByteArray &path, bool written, bool newEntry)
{
    // The stamp is read only for a write that succeeded.
    endWriting(path, written, newEntry, written ? m_files.stamp(path) : std::nullopt);
}

void OutputNaming::endWriting(const QByteArray &path, bool written, bool newEntry,
                              const std::optional<Files::FileStamp> &file)
{
    const auto it = m_writtenPaths.find(path);
    if (it == m_writtenPaths.end())
        return;
    if (!written) {
        // A failed write frees the path only when its entry was new, so an earlier output's entry
        // stays.
        if (newEntry)
            m_writtenPaths.erase(it);
        return;
    }
    // Without a stamp the path entry alone speaks for the file (see `verdict`).
    if (file)
        m_writtenFiles.insert(file->id, Written{it.value(), *file});
}
