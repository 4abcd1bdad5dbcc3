#pragma once

#include "volumefacts.h"

#include <QString>

// The texts about the destination volume: the line under the folder's name and the warning a
// head-unit preset gets before the start.
namespace VolumeText {

// "FAT32", "exFAT", "NTFS", "ext4": how a file system is called to the user; empty when unknown.
QString fileSystemName(const QString &fileSystem);

// «CARSTICK — флешка FAT32, свободно 12,9 ГБ»: label, kind and file system, free space (each part
// only when known), and «(и ещё 2)» when the outputs go to `more` other volumes too. Empty when
// nothing is known.
QString factsLine(const VolumeFacts::Facts &facts, int more = 0);

// The largest stick a head unit reads (sold as "32 GB": 32·10⁹ bytes and a little over).
inline constexpr qint64 headUnitLargestBytes = 34359738368LL; // 32 GiB

// True for the presets made for a car's head unit.
bool isHeadUnitPreset(const QString &presetId);

// «Магнитола читает только FAT32, а эта флешка — exFAT», «… флешки FAT32 до 32 ГБ, а эта — 64 ГБ»;
// empty when the volume suits the head unit, is not removable, is not known, or the preset is
// another one.
QString headUnitWarning(const QString &presetId, const VolumeFacts::Facts &facts);

} // namespace VolumeText
