#include "mediafiles.h"

#include "outputrecord.h"

#include "nativeurl.h"
#include "naturalorder.h"
#include "outputnaming.h"

#include <QFile>
#include <QHash>

namespace MediaFiles {

const QStringList &extensions()
{
    // The first 21 are the original list; then what camcorders (AVCHD .mts, DV, MPEG-2
    // .mod/.tod), phones (.3g2), TV tuners and old downloads (.ogv, .f4v, .divx, .asf, RealMedia,
    // animated GIF) write. Every one is read by the ffmpeg the app runs (tests/media/tst_matrix.cpp
    // makes a file of each kind and converts it).
    static const QStringList extensions = {
        QStringLiteral("mkv"),  QStringLiteral("mp4"),  QStringLiteral("avi"),  QStringLiteral("mov"),
        QStringLiteral("m4v"),  QStringLiteral("wmv"),  QStringLiteral("flv"),  QStringLiteral("ts"),
        QStringLiteral("m2ts"), QStringLiteral("mpg"),  QStringLiteral("mpeg"), QStringLiteral("webm"),
        QStringLiteral("3gp"),  QStringLiteral("vob"),  QStringLiteral("mp3"),  QStringLiteral("m4a"),
        QStringLiteral("wav"),  QStringLiteral("flac"), QStringLiteral("aac"),  QStringLiteral("ogg"),
        QStringLiteral("wma"),  QStringLiteral("mts"),  QStringLiteral("mod"),  QStringLiteral("tod"),
        QStringLiteral("dv"),   QStringLiteral("ogv"),  QStringLiteral("3g2"),  QStringLiteral("f4v"),
        QStringLiteral("divx"), QStringLiteral("asf"),  QStringLiteral("rm"),   QStringLiteral("rmvb"),
        QStringLiteral("gif"),
    };
    return extensions;
}

bool isMediaPath(const QByteArray &nativePath)
{
    const QByteArray name = NativeUrl::fileName(nativePath);
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0)
        return false;
    const QString extension = QString::fromUtf8(name.mid(dot + 1)).toLower();
    return extensions().contains(extension);
}

bool isMedia(const QUrl &url)
{
    return isMediaPath(NativeUrl::path(url));
}

QByteArray localPath(const QUrl &url)
{
    if (!url.isLocalFile() && !url.scheme().isEmpty())
        return {};
    return NativeUrl::path(url);
}

QList<QByteArray> sourcesBelow(const QByteArray &folder)
{
    QList<QByteArray> media;
    for (const QByteArray &file : Files::enumerateNative(folder))
        if (isMediaPath(file))
            media.append(file);
    // The folders this program writes into ("Tarnel Converted" with its outputs) and every file
    // that carries the output mark are outputs, not sources: a folder converted once and dropped
    // again lists its sources only. Where the volume keeps no marks (FAT, exFAT) the default
    // folder's name is all there is to tell it.
    // An output is a file with this program's record: its attribute, or its line in the folder's
    // record where the volume keeps no attributes.
    // Each folder's record is looked for once: most folders have none, and a walk may meet
    // thousands of files in one folder.
    QHash<QByteArray, bool> folderRecords; // folder → it has a record file
    const auto hasRecord = [&](const QByteArray &file) {
        if (Files::attribute(file, OutputRecord::attributeName))
            return true;
        const QByteArray dir = NativeUrl::folder(file);
        auto known = folderRecords.constFind(dir);
        if (known == folderRecords.cend())
            known = folderRecords.insert(
                dir, Files::kind(dir + '/' + OutputRecord::folderFileName) == Files::Kind::Regular);
        return *known && OutputRecord::folderEntry(dir, NativeUrl::fileName(file)).has_value();
    };
    QHash<QByteArray, bool> outputFolders; // folder → it is one this program writes into
    const auto isOutputFolder = [&](const QByteArray &dir) {
        if (NativeUrl::fileName(dir) != OutputNaming::defaultFolderName)
            return false;
        auto known = outputFolders.constFind(dir);
        if (known != outputFolders.cend())
            return *known;
        bool output = !Files::keepsAttributes(dir);
        for (const QByteArray &file : std::as_const(media)) {
            if (output)
                break;
            output = NativeUrl::folder(file) == dir && hasRecord(file);
        }
        outputFolders.insert(dir, output);
        return output;
    };
    QList<QByteArray> sources;
    sources.reserve(media.size());
    for (const QByteArray &file : std::as_const(media)) {
        bool output = false;
        // Any folder on the way down from the dropped one.
        for (QByteArray dir = NativeUrl::folder(file); dir.size() > folder.size() && !output;
             dir = NativeUrl::folder(dir))
            output = isOutputFolder(dir);
        if (!output && !hasRecord(file))
            sources.append(file);
    }
    return sources;
}

QList<Found> expandPaths(const QList<QUrl> &urls)
{
    QList<QByteArray> found;
    for (const QUrl &url : urls) {
        const QByteArray native = localPath(url);
        if (native.isEmpty())
            continue;
        const Files::Kind kind = Files::kind(native);
        if (kind == Files::Kind::Missing)
            continue;
        if (kind == Files::Kind::Folder) {
            QByteArray folder = native;
            while (folder.size() > 1 && folder.endsWith('/'))
                folder.chop(1);
            found.append(sourcesBelow(folder));
        } else {
            found.append(native);
        }
    }
    QStringList texts;
    texts.reserve(found.size());
    for (const QByteArray &native : std::as_const(found))
        texts.append(QFile::decodeName(native));
    QList<Found> result;
    result.reserve(found.size());
    for (qsizetype i : NaturalOrder::sortedOrder(texts))
        result.append({found.at(i), std::nullopt});
    return result;
}

QList<QUrl> expand(const QList<QUrl> &urls)
{
    QList<QUrl> result;
    for (const Found &f : expandPaths(urls))
        result.append(NativeUrl::fromPath(f.path));
    return result;
}

} // namespace MediaFiles
