#pragma once

#include "files.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The record of what a conversion wrote: which source (by its content, not its name), which
// preset, and the output as it was when it took its name. An earlier output is this source's own
// (and may be replaced) only when its record says so and the file still has the size and time the
// record gives: a record copied onto another file, or an output rewritten since, is not believed.
//
// The record travels with the output as an extended attribute where the volume keeps them; where
// it does not (FAT32, exFAT: car and phone sticks) it is a line in a small hidden file of the
// output folder, ".tarnel-outputs", keyed by the output's name. Either is written before the flush
// that ends the conversion, so what survives a power cut with the output also says whose it is.
namespace OutputRecord {

inline constexpr char attributeName[] = "user.tarnel.output";
inline constexpr char folderFileName[] = ".tarnel-outputs";

// The source's identity: "size modification-time fingerprint" (HeldFile::fingerprint).
QByteArray sourceKey(qint64 size, qint64 modifiedNs, const QByteArray &fingerprint);
// The identity of the file `path` reaches now; none when it cannot be read.
std::optional<QByteArray> sourceKeyOf(const QByteArray &path);

struct Record
{
    QByteArray source; // sourceKey
    QByteArray preset; // the preset's id
    qint64 outputSize = -1;
    qint64 outputModifiedNs = 0;
    friend bool operator==(const Record &, const Record &) = default;
};

// One line of text, and back; none for anything else (a mark of another version included).
QByteArray text(const Record &record);
std::optional<Record> parse(const QByteArray &text);

// True when `output` (what stands under the record's name now) is the file the record was made
// for: the same size, and the same modification time (to `slackNs`: FAT keeps times to 2 s).
bool describes(const Record &record, const Files::FileStamp &output, qint64 slackNs = 0);
inline constexpr qint64 fatTimeSlackNs = 2'000'000'000;

// The folder record's entry for `name` in the folder held open as `folder` (or at `folderPath`).
std::optional<QByteArray> folderEntry(const QByteArray &folderPath, const QByteArray &name);
// Sets the folder record's entry for `name`, leaving out entries whose files are gone, through a
// new file flushed and moved over the old one (the folder's own flush is the caller's): 0 or errno.
int setFolderEntry(int folder, const QByteArray &name, const QByteArray &recordText);

} // namespace OutputRecord
