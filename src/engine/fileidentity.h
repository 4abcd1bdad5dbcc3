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
    // The file `path` reaches (links followed), with its size and time; none when nothing answers.
    virtual std::optional<Files::FileStamp> stamp(const QByteArray &path) const = 0;
    std::optional<Files::FileId> identity(const QByteArray &path) const
    {
        const std::optional<Files::FileStamp> s = stamp(path);
        return s ? std::optional<Files::FileId>(s->id) : std::nullopt;
    }
    // The record a finished conversion leaves with its output (OutputRecord), as text: the
    // file's extended attribute, or, where it carries none, its entry in the folder's record
    // (then `fromFolder` is set). None when there is neither.
    virtual std::optional<QByteArray> record(const QByteArray &path, bool *fromFolder) const = 0;
    // The identity of the source at `path` (OutputRecord::sourceKey); none when it cannot be read.
    virtual std::optional<QByteArray> sourceKey(const QByteArray &path) const = 0;

    // The real file system.
    static const FileIdentity &disk();
};
