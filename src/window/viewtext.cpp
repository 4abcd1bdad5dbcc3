/*
 * Builds the window's value-dependent texts as stateless functions; each returns a new string.
 */
#include "viewtext.h"

#include <QStringList>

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
    // An empty name, as for a URL without a path, falls back to the whole URL as text.
    return name.isEmpty() ? folder.toString() : name;
}

QString breakBetweenWords(const QString &text)
{
    QString joined = text;
    joined.replace(QLatin1Char('/'), QStringLiteral("/\u2060"));
    return joined;
}

QString failureText(const QString &message)
{
    // An empty message, or one not starting with a lower-case letter, is returned unchanged.
    if (message.isEmpty() || !message.at(0).isLower())
        return message;
    static const QStringList ownNames{QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")};
    for (const QString &name : ownNames) {
        // The name must end the message or be followed by a non-alphanumeric character: "ffmpeg:
        // …" is kept, while "ffmpegx" is capitalised.
        if (message.startsWith(name) && (message.size() == name.size() || !message.at(name.size()).isLetterOrNumber()))
            return message;
    }
    QString sentence = message;
    sentence[0] = sentence.at(0).toUpper();
    return sentence;
}

bool asksBeforeClosing(bool batchRunning, bool sessionEnding)
{
    return batchRunning && !sessionEnding;
}

QString revealMissingText(const QString &fileName)
{
    return QStringLiteral("Файла «%1» больше нет").arg(fileName);
}

} // namespace ViewText
