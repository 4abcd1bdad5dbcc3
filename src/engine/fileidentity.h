#pragma once

#include "files.h"

#include <QByteArray>

#include <optional>

// What output naming asks of the disk, and nothing more: tests answer it from a table.
class FileIdentity
{
public:
    virtual ~FileIdentity() = default;
    // True when something answers to `path`: a file, a folder, a link that leads nowhere, or, on a
    // volume that folds case, a file under another spelling of the name.
    virtual bool occupied(const QByteArray &path) const = 0;
    // The file `path` reaches (links followed); none when nothing answers.
    virtual std::optional<Files::FileId> identity(const QByteArray &path) const = 0;
    // The mark a finished conversion leaves on its output: the source's path and the preset's
    // id. None when the file carries none (or the volume keeps no extended attributes).
    virtual std::optional<QByteArray> mark(const QByteArray &path) const = 0;

    // The real file system.
    static const FileIdentity &disk();
};
