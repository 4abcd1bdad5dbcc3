#include "tools.h"

#include "files.h"
#include "platformtexts.h"
#include "process.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>

namespace {

// The test seams. The volume threads look for the tools too, and may still do so after `main` has
// returned (a call stuck on a volume that does not answer): nothing here is destroyed at exit.
QBasicMutex seamMutex;
struct Seams
{
    QStringList folders;
    QString shell;
};
Seams &seams()
{
    static auto *instance = new Seams;
    return *instance;
}

QString shellProgram()
{
    QMutexLocker lock(&seamMutex);
    return seams().shell.isEmpty() ? QStringLiteral("/bin/sh") : seams().shell;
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
        if (!seams().folders.isEmpty())
            return seams().folders;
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
    seams().folders = folders;
}

void setShellForTesting(const QString &program)
{
    QMutexLocker lock(&seamMutex);
    seams().shell = program;
}

} // namespace Tools
