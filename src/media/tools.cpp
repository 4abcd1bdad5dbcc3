#include "tools.h"

#include "files.h"
#include "platformtexts.h"
#include "process.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>

namespace {

QMutex seamMutex;
QStringList testFolders;
QString testShell;

QString shellProgram()
{
    QMutexLocker lock(&seamMutex);
    return testShell.isEmpty() ? QStringLiteral("/bin/sh") : testShell;
}

// The last non-empty line of what the shell printed, trimmed. A login profile may print a
// greeting before the path.
QString lastLine(const QByteArray &output)
{
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(output);
    if (decode.hasError())
        return {};
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = it->trimmed();
        if (!line.isEmpty())
            return line;
    }
    return {};
}

} // namespace

namespace Tools {

QStringList searchPaths()
{
    {
        QMutexLocker lock(&seamMutex);
        if (!testFolders.isEmpty())
            return testFolders;
    }
    return PlatformTexts::toolFolders();
}

std::optional<QString> find(const QString &name)
{
    for (const QString &folder : searchPaths()) {
        const QString candidate = folder + QLatin1Char('/') + name;
        if (Files::isExecutableFile(QFile::encodeName(candidate)))
            return candidate;
    }
    const ProcessResult shell =
        Processes::run(shellProgram(), {QStringLiteral("-lc"), QStringLiteral("command -v ") + name}, shellTimeout);
    if (!shell.started || shell.timedOut || shell.abandoned)
        return std::nullopt;
    const QString path = lastLine(shell.standardOutput);
    if (Files::isExecutableFile(QFile::encodeName(path)))
        return path;
    return std::nullopt;
}

std::optional<QString> ffmpeg()
{
    return find(QStringLiteral("ffmpeg"));
}

std::optional<QString> ffprobe()
{
    return find(QStringLiteral("ffprobe"));
}

void setSearchPathsForTesting(const QStringList &folders)
{
    QMutexLocker lock(&seamMutex);
    testFolders = folders;
}

void setShellForTesting(const QString &program)
{
    QMutexLocker lock(&seamMutex);
    testShell = program;
}

} // namespace Tools
