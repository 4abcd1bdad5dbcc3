/*
 * Turns volume facts into the user-facing line and warning; both are empty strings when the facts
 * don't apply, so the caller can hide them.
 */
#include "volumetext.h"

#include "numbers.h"

#include <QHash>

namespace VolumeText {

QString fileSystemName(const QString &fileSystem)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("vfat"), QStringLiteral("FAT32")}, {QStringLiteral("exfat"), QStringLiteral("exFAT")},
        {QStringLiteral("ntfs"), QStringLiteral("NTFS")},  {QStringLiteral("hfsplus"), QStringLiteral("HFS+")},
        {QStringLiteral("apfs"), QStringLiteral("APFS")},  {QStringLiteral("iso9660"), QStringLiteral("ISO 9660")},
        {QStringLiteral("udf"), QStringLiteral("UDF")},
    };
    // An unlisted name is returned as given: "ext4" stays "ext4" and an empty one stays empty.
    return names.value(fileSystem, fileSystem);
}

QString factsLine(const VolumeFacts::Facts &facts, int more)
{
    if (!facts.found)
        return {};
    QString what = facts.removable ? QStringLiteral("флешка") : QStringLiteral("диск");
    if (const QString fs = fileSystemName(facts.fileSystem); !fs.isEmpty())
        what += QLatin1Char(' ') + fs;
    // With label CARSTICK, a removable volume, vfat and more = 2, this gives «CARSTICK — флешка
    // FAT32»; the free space and « (и ещё 2)» follow.
    QString line = facts.label.isEmpty() ? what : facts.label + QStringLiteral(" — ") + what;
    // A negative freeBytes means the free space is unknown, so that part is left out.
    if (facts.freeBytes >= 0)
        line += QStringLiteral(", свободно ") + Numbers::byteSize(facts.freeBytes);
    if (more > 0)
        line += QStringLiteral(" (и ещё %1)").arg(more);
    return line;
}

bool isHeadUnitPreset(const QString &presetId)
{
    return presetId.startsWith(QLatin1String("columbus"));
}

QString headUnitWarning(const QString &presetId, const VolumeFacts::Facts &facts)
{
    if (!isHeadUnitPreset(presetId) || !facts.found || !facts.removable || facts.fileSystem.isEmpty())
        return {};
    // The file-system check comes first, so an exFAT stick gets that warning whatever its size. A
    // 64·10⁹-byte FAT32 stick exceeds headUnitLargestBytes and gets the size warning.
    if (facts.fileSystem != QLatin1String("vfat"))
        return QStringLiteral("Магнитола читает только FAT32, а эта флешка — ") + fileSystemName(facts.fileSystem);
    if (facts.totalBytes > headUnitLargestBytes)
        return QStringLiteral("Магнитола читает флешки FAT32 до 32 ГБ, а эта — ") + Numbers::byteSize(facts.totalBytes);
    return {};
}

} // namespace VolumeText
