#pragma once

#include <QByteArray>
#include <QUrl>

// File URLs and native (byte) paths. A file name on Linux is bytes; the percent-encoded form of a
// URL keeps every byte, also those of names that are not valid UTF-8.
namespace NativeUrl {

// The native path of a file URL (its path, percent-decoded to bytes).
QByteArray path(const QUrl &url);

// The file URL of a native path; equal to QUrl::fromLocalFile for a name that is valid UTF-8.
QUrl fromPath(const QByteArray &nativePath);

// The last component of a native path.
QByteArray fileName(const QByteArray &nativePath);

// The folder part of a native path ("/" for a file at the root).
QByteArray folder(const QByteArray &nativePath);

} // namespace NativeUrl
