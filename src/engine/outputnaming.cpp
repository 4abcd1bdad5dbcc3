#include "outputnaming.h"

#include "enginelog.h"
#include "nativeurl.h"

#include <QFile>

namespace {

QByteArray markedSource(const QByteArray &mark)
{
    const qsizetype end = mark.lastIndexOf('\0');
    return end < 0 ? mark : mark.left(end);
}

// A mark without a preset (none is written so) matches no preset.
QByteArray markedPreset(const QByteArray &mark)
{
    const qsizetype end = mark.lastIndexOf('\0');
    return end < 0 ? QByteArray() : mark.mid(end + 1);
}

} // namespace

const QByteArray OutputNaming::defaultFolderName = QByteArrayLiteral("Tarnel Converted");

OutputNaming::OutputNaming(const FileIdentity &files) : m_files(files) {}

QByteArray OutputNaming::markFor(const QByteArray &source, const QString &presetId)
{
    return source + '\0' + presetId.toUtf8();
}

QByteArray OutputNaming::folderFor(const QByteArray &source, const QByteArray &outputDirectory)
{
    if (outputDirectory.isEmpty())
        return NativeUrl::folder(source) + '/' + defaultFolderName;
    QByteArray folder = outputDirectory;
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    return folder;
}

void OutputNaming::addSource(const Files::FileId &id)
{
    ++m_sources[id];
}

void OutputNaming::removeSource(const Files::FileId &id)
{
    const auto it = m_sources.find(id);
    if (it != m_sources.end() && --it.value() <= 0)
        m_sources.erase(it);
}

OutputNaming::Verdict OutputNaming::verdict(const QByteArray &candidate, const QByteArray &maker,
                                            const QByteArray &source, const QString &presetId,
                                            const std::optional<Files::FileId> &sourceId) const
{
    const auto writtenByPath = m_writtenPaths.constFind(candidate);
    if (!m_files.occupied(candidate)) {
        // Nothing there yet, but another job of this window may be about to put its output there.
        if (writtenByPath != m_writtenPaths.cend() && writtenByPath.value() != maker)
            return Verdict::ThisWindow;
        return Verdict::Free;
    }
    const std::optional<Files::FileId> id = m_files.identity(candidate);
    if (id && ((sourceId && *id == *sourceId) || m_sources.contains(*id)))
        return Verdict::Source;
    // A file this window wrote is known by identity; the name alone speaks for it only where the
    // file cannot be identified. Another file put under that name since is not this window's.
    std::optional<QByteArray> writer;
    if (id) {
        const auto byFile = m_writtenFiles.constFind(*id);
        if (byFile != m_writtenFiles.cend())
            writer = byFile.value();
    } else if (writtenByPath != m_writtenPaths.cend()) {
        writer = writtenByPath.value();
    }
    if (writer)
        return *writer == maker ? Verdict::Own : Verdict::ThisWindow;
    if (const std::optional<QByteArray> mark = m_files.mark(candidate)) {
        if (markedPreset(*mark) != presetId.toUtf8())
            return markedSource(*mark) == source ? Verdict::OtherPreset : Verdict::Occupied;
        const QByteArray marked = markedSource(*mark);
        if (marked == source)
            return Verdict::Own;
        const std::optional<Files::FileId> markedId = m_files.identity(marked);
        if (markedId && sourceId && *markedId == *sourceId)
            return Verdict::Own;
    }
    return Verdict::Occupied;
}

OutputNaming::Destination OutputNaming::decide(const QByteArray &source, const QString &presetId,
                                               const QString &ext, const QByteArray &outputDirectory,
                                               const QSet<QByteArray> &taken) const
{
    const QByteArray maker = markFor(source, presetId);
    const QByteArray name = NativeUrl::fileName(source);
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray base = dot > 0 ? name.left(dot) : name;
    const QByteArray folder = folderFor(source, outputDirectory);
    const QByteArray prefix = folder == "/" ? folder : folder + '/';
    const QByteArray suffix = '.' + ext.toUtf8();
    const std::optional<Files::FileId> sourceId = m_files.identity(source);

    QByteArray candidate = prefix + base + suffix;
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
        const Verdict v = taken.contains(candidate) ? Verdict::Occupied
                                                    : verdict(candidate, maker, source, presetId, sourceId);
        if (v == Verdict::Free || v == Verdict::Own)
            return decided(candidate, v == Verdict::Own, why(v));
        if (!passedOver)
            passedOver = taken.contains(candidate) ? "found taken at the move" : why(v);
        const QByteArray mark =
            n == 1 ? QByteArrayLiteral(" (Tarnel)") : " (Tarnel " + QByteArray::number(n) + ')';
        candidate = prefix + base + mark + suffix;
    }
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
    return "another file, kept";
}

bool OutputNaming::beginWriting(const QByteArray &path, const QByteArray &source, const QString &presetId)
{
    if (m_writtenPaths.contains(path))
        return false;
    m_writtenPaths.insert(path, markFor(source, presetId));
    return true;
}

void OutputNaming::endWriting(const QByteArray &path, bool written, bool newEntry)
{
    endWriting(path, written, newEntry, written ? m_files.identity(path) : std::nullopt);
}

void OutputNaming::endWriting(const QByteArray &path, bool written, bool newEntry,
                              const std::optional<Files::FileId> &file)
{
    const auto it = m_writtenPaths.find(path);
    if (it == m_writtenPaths.end())
        return;
    if (!written) {
        if (newEntry)
            m_writtenPaths.erase(it);
        return;
    }
    if (file)
        m_writtenFiles.insert(*file, it.value());
}
