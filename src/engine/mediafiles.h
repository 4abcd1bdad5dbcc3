#pragma once

#include "files.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <optional>

// Which files are media, and the files a drop of files and folders stands for.
namespace MediaFiles {

// A source to be listed: its native path and, once read, the file it reaches.
struct Found
{
    QByteArray path;
    std::optional<Files::FileId> file;
};

// The media extensions, lower case, in their fixed order (compared case-insensitively).
const QStringList &extensions();
bool isMedia(const QUrl &url);
bool isMediaPath(const QByteArray &nativePath);

// The native path of a local file URL (a URL without a scheme counts as one); empty otherwise.
QByteArray localPath(const QUrl &url);

// The media files below `folder`, recursively, hidden entries left out, without this program's
// outputs: files that carry the output mark, and the folders "Tarnel Converted" it writes into.
// In no particular order. Walks the folder on the calling thread.
QList<QByteArray> sourcesBelow(const QByteArray &folder);

// Files given directly (any extension) and the media files found below given folders
// (sourcesBelow), sorted by path in the file manager's order. Walks the
// folders on the calling thread.
QList<QUrl> expand(const QList<QUrl> &urls);
// The same as native paths, without the files' identities.
QList<Found> expandPaths(const QList<QUrl> &urls);

} // namespace MediaFiles
