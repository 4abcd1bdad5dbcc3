/*
 * Builds the system-dependent messages and the ffmpeg install command. installCommand reads the
 * first os-release file that opens. installCommandFor takes its ID and then each ID_LIKE word
 * through osReleaseValue, and commandForId matches each word against the families table by exact
 * name or a "name-" prefix. An unreadable file or an unmatched system gives
 * fallbackInstallCommand.
 */
#include "platformtexts.h"

#include <QByteArrayView>
#include <QFile>
#include <QList>

namespace PlatformTexts {

QString folderOpenFailed(const QString &program, bool started, int exitCode)
{
    const QString start = QStringLiteral("Не удалось открыть папку: ");
    if (!started)
        return start + QStringLiteral("нет программы %1").arg(program);
    if (exitCode == 3)
        return start + QStringLiteral("в системе нет программы, которая открывает папки");
    return start + QStringLiteral("%1 завершилась с кодом %2").arg(program).arg(exitCode);
}


namespace {

// The value of `key` in os-release text: KEY=value, the value optionally in single or double
// quotes, with backslash escapes inside double quotes. Empty when the key is absent.
QByteArray osReleaseValue(const QByteArray &text, QByteArrayView key)
{
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        // Checking the character after the key stops one key matching another that starts with it,
        // e.g. ID against the line ID_LIKE=debian.
        if (!line.startsWith(key) || line.size() <= key.size() || line.at(key.size()) != '=')
            continue;
        QByteArray value = line.mid(key.size() + 1);
        // Quotes are stripped only when both ends hold the same quote character; a value like
        // "abc' stays as it is.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            const char quote = value.front();
            value = value.mid(1, value.size() - 2);
            if (quote == '"') {
                QByteArray unescaped;
                for (qsizetype i = 0; i < value.size(); ++i) {
                    // A backslash drops itself and keeps the next character, so a\"b becomes a"b;
                    // a lone trailing backslash is kept.
                    if (value.at(i) == '\\' && i + 1 < value.size())
                        ++i;
                    unescaped.append(value.at(i));
                }
                value = unescaped;
            }
        }
        // Only the first matching line counts; a later duplicate of the key is ignored.
        return value;
    }
    return {};
}

struct Family
{
    const char *id;
    const char *command;
};

// Distribution identifiers (as in ID and ID_LIKE) and the command of their package manager.
constexpr Family families[] = {
    {"debian", "sudo apt install ffmpeg"},      {"ubuntu", "sudo apt install ffmpeg"},
    {"fedora", "sudo dnf install ffmpeg"},      {"arch", "sudo pacman -S ffmpeg"},
    {"opensuse", "sudo zypper install ffmpeg"}, {"suse", "sudo zypper install ffmpeg"},
};

QString commandForId(const QByteArray &id)
{
    // Lower-casing makes "Debian" match the table's debian.
    const QByteArray lower = id.toLower();
    for (const Family &family : families) {
        // openSUSE names its editions "opensuse-leap", "opensuse-tumbleweed".
        if (lower == family.id || lower.startsWith(QByteArray(family.id) + '-'))
            return QString::fromLatin1(family.command);
    }
    return {};
}

} // namespace

QStringList osReleaseFiles()
{
    return {QStringLiteral("/etc/os-release"), QStringLiteral("/usr/lib/os-release")};
}

QString installCommandFor(const QByteArray &osRelease)
{
    // ID is tried before the ID_LIKE words, so ID=ubuntu with ID_LIKE=debian is matched through
    // ubuntu.
    QList<QByteArray> ids{osReleaseValue(osRelease, "ID")};
    // simplified collapses runs of blanks before the split; an absent ID_LIKE splits into one
    // empty word, which matches no family.
    ids += osReleaseValue(osRelease, "ID_LIKE").simplified().split(' ');
    for (const QByteArray &id : std::as_const(ids)) {
        const QString command = commandForId(id);
        if (!command.isEmpty())
            return command;
    }
    return fallbackInstallCommand;
}

QString installCommandFromFiles(const QStringList &paths)
{
    for (const QString &path : paths) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            return installCommandFor(file.read(64 * 1024));
    }
    return fallbackInstallCommand;
}

QString installCommand()
{
    return installCommandFromFiles(osReleaseFiles());
}

QStringList toolFolders()
{
    return {QStringLiteral("/opt/homebrew/bin"), QStringLiteral("/usr/local/bin"), QStringLiteral("/opt/local/bin"),
            QStringLiteral("/usr/bin")};
}

} // namespace PlatformTexts
