/*
 * Converts between file URLs and native byte paths through percent-encoding, so names that are not
 * valid UTF-8 keep every byte, and splits a path at its last slash.
 */
#include "nativeurl.h"

namespace NativeUrl {

QByteArray path(const QUrl &url)
{
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

QUrl fromPath(const QByteArray &nativePath)
{
    // Every byte but '/' is percent-encoded, so the Latin-1 text is plain ASCII.
    return QUrl(QStringLiteral("file://") + QString::fromLatin1(nativePath.toPercentEncoding("/")));
}

QByteArray fileName(const QByteArray &nativePath)
{
    const qsizetype slash = nativePath.lastIndexOf('/');
    return slash < 0 ? nativePath : nativePath.mid(slash + 1);
}

QByteArray folder(const QByteArray &nativePath)
{
    const qsizetype slash = nativePath.lastIndexOf('/');
    // "a.mkv" gives ".", "/a.mkv" gives "/", and "/x/a.mkv" gives "/x".
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return nativePath.left(slash);
}

} // namespace NativeUrl
