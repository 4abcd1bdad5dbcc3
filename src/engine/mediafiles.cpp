#include "mediafiles.h"

#include "nativeurl.h"
#include "naturalorder.h"

#include <QFile>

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
            for (const QByteArray &file : Files::enumerateNative(folder))
                if (isMediaPath(file))
                    found.append(file);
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
