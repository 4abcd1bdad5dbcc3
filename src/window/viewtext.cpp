#include "viewtext.h"

#include "conversionqueue.h"
#include "desktop.h"
#include "job.h"
#include "preset.h"
#include "trackchoice.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPointer>

namespace ViewText {

QString counter(qint64 done, qint64 total)
{
    return QStringLiteral("%1 из %2").arg(done).arg(total);
}

QString folderLine(const QUrl &folder)
{
    if (folder.isEmpty())
        return nextToSource;
    QString path = folder.isLocalFile() ? folder.toLocalFile() : folder.path();
    // The folder's own name: the last component, whatever trailing separators follow it.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path == QLatin1String("/"))
        return path;
    const QString name = path.section(QLatin1Char('/'), -1);
    return name.isEmpty() ? folder.toString() : name;
}

Job *revealTarget(const QList<Job *> &jobs, bool running)
{
    if (running)
        return nullptr;
    for (auto it = jobs.crbegin(); it != jobs.crend(); ++it) {
        if (*it && (*it)->state() == Job::State::Done)
            return *it;
    }
    return nullptr;
}

namespace {

// The value of `key` in os-release text: KEY=value, the value optionally in single or double
// quotes, with backslash escapes inside double quotes. Empty when the key is absent.
QByteArray osReleaseValue(const QByteArray &text, QByteArrayView key)
{
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (!line.startsWith(key) || line.size() <= key.size() || line.at(key.size()) != '=')
            continue;
        QByteArray value = line.mid(key.size() + 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            const char quote = value.front();
            value = value.mid(1, value.size() - 2);
            if (quote == '"') {
                QByteArray unescaped;
                for (qsizetype i = 0; i < value.size(); ++i) {
                    if (value.at(i) == '\\' && i + 1 < value.size())
                        ++i;
                    unescaped.append(value.at(i));
                }
                value = unescaped;
            }
        }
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
    const QByteArray lower = id.toLower();
    for (const Family &family : families) {
        // openSUSE names its editions "opensuse-leap", "opensuse-tumbleweed".
        if (lower == family.id || lower.startsWith(QByteArray(family.id) + '-'))
            return QString::fromLatin1(family.command);
    }
    return {};
}

} // namespace

QString installCommandFor(const QByteArray &osRelease)
{
    QList<QByteArray> ids{osReleaseValue(osRelease, "ID")};
    ids += osReleaseValue(osRelease, "ID_LIKE").simplified().split(' ');
    for (const QByteArray &id : ids) {
        const QString command = commandForId(id);
        if (!command.isEmpty())
            return command;
    }
    return homebrewCommand;
}

QString installCommandFromFiles(const QStringList &paths)
{
    for (const QString &path : paths) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            return installCommandFor(file.read(64 * 1024));
    }
    return homebrewCommand;
}

QString installCommand()
{
#ifdef Q_OS_MACOS
    return homebrewCommand;
#else
    return installCommandFromFiles(
        {QStringLiteral("/etc/os-release"), QStringLiteral("/usr/lib/os-release")});
#endif
}

QString installExplanation()
{
#ifdef Q_OS_MACOS
    return QStringLiteral(
        "Приложение использует ffmpeg для конвертации.\nУстановите его одной командой в Терминале:");
#else
    return QStringLiteral(
        "Приложение использует ffmpeg для конвертации.\nУстановите его одной командой в терминале:");
#endif
}

QString breakBetweenWords(const QString &text)
{
    QString joined = text;
    joined.replace(QLatin1Char('/'), QStringLiteral("/\u2060"));
    return joined;
}

QString revealTitle()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("Показать в Finder");
#else
    return QStringLiteral("Показать в папке");
#endif
}

QString revealMissingText(const QString &fileName)
{
    return QStringLiteral("Файла «%1» больше нет").arg(fileName);
}

QString revealFailedText()
{
    return QStringLiteral("Не удалось открыть папку: файловый менеджер не ответил");
}

} // namespace ViewText

ViewTextSingleton::ViewTextSingleton(QObject *parent)
    : QObject(parent), m_installCommand(ViewText::installCommand())
{
}

QVariantList ViewTextSingleton::presets() const
{
    QVariantList list;
    for (const Preset &preset : Presets::all())
        list.append(QVariant::fromValue(preset));
    return list;
}

QStringList ViewTextSingleton::trackChoices() const
{
    QStringList titles;
    for (TrackChoice choice : TrackChoices::allCases())
        titles.append(TrackChoices::rawValue(choice));
    return titles;
}

QString ViewTextSingleton::counter(int done, int total) const
{
    return ViewText::counter(done, total);
}

QString ViewTextSingleton::folderLine(const QUrl &folder) const
{
    return ViewText::folderLine(folder);
}

void ViewTextSingleton::copyInstallCommand() const
{
    Desktop::copyText(m_installCommand);
}

void ViewTextSingleton::reveal(Job *job)
{
    if (!job || job->outputURL().isEmpty())
        return;
    const QUrl output = job->outputURL();
    if (output.isLocalFile() && !QFileInfo::exists(output.toLocalFile())) {
        emit revealFailed(ViewText::revealMissingText(output.fileName()));
        return;
    }
    Desktop::revealFile(output, [self = QPointer<ViewTextSingleton>(this)] {
        if (self)
            emit self->revealFailed(ViewText::revealFailedText());
    });
}
