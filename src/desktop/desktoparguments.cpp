#include "desktoparguments.h"

#include "desktoplog.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace DesktopArguments {

namespace {

QUrl urlOfPath(const QByteArray &nativePath)
{
    // The URL a file manager's drop gives; a name that is not valid UTF-8 keeps its bytes
    // percent-encoded.
    const QString text = QString::fromUtf8(nativePath);
    if (text.toUtf8() == nativePath)
        return QUrl::fromLocalFile(text);
    return QUrl(QStringLiteral("file://") + QString::fromLatin1(nativePath.toPercentEncoding("/")));
}

QByteArray pathOfUrl(const QUrl &url)
{
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

QByteArray normalised(const QByteArray &path)
{
    std::string text = std::filesystem::path(path.toStdString()).lexically_normal().native();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return QByteArray::fromStdString(text);
}

// The tidy form of `path` ("a/./b//c/" as "a/b/c", "a/x/../b" as "a/b") when it names the same
// item (it would not if x were a link to a folder elsewhere); `path` itself otherwise. Empty when
// nothing is there.
QByteArray existing(const QByteArray &path)
{
    struct stat given, tidy;
    if (::stat(path.constData(), &given) != 0)
        return {};
    const QByteArray normal = normalised(path);
    if (::stat(normal.constData(), &tidy) == 0 && tidy.st_dev == given.st_dev && tidy.st_ino == given.st_ino)
        return normal;
    return path;
}

QString shown(const QByteArray &argument)
{
    return QString::fromLocal8Bit(argument);
}

} // namespace

Result read(const QList<QByteArray> &arguments, const QByteArray &workingFolder)
{
    Result result;
    for (const QByteArray &argument : arguments) {
        QByteArray path;
        if (argument.startsWith("file:")) {
            const QUrl url = QUrl::fromEncoded(argument, QUrl::StrictMode);
            const QString host = url.host();
            if (url.isValid() && url.isLocalFile() && (host.isEmpty() || host == QLatin1String("localhost")))
                path = pathOfUrl(url);
            if (!path.startsWith('/'))
                path.clear();
        } else if (!argument.isEmpty() && argument != "-") {
            // Options have been taken out: what is left names a file, even one whose name starts
            // with "-" (given after "--"). A lone "-" (standard input) is none.
            // A URL of another kind ("https://…") is not a path either.
            const qsizetype colon = argument.indexOf("://");
            const bool otherUrl = colon > 0 && !argument.left(colon).contains('/');
            if (!otherUrl)
                path = argument.startsWith('/') ? argument : workingFolder + '/' + argument;
        }
        if (path.isEmpty()) {
            result.warnings
                << QStringLiteral("tarnel: пропущено «%1»: ожидается файл или папка").arg(shown(argument));
            continue;
        }
        path = existing(path);
        if (path.isEmpty()) {
            result.warnings
                << QStringLiteral("tarnel: пропущено «%1»: такого файла или папки нет").arg(shown(argument));
            continue;
        }
        result.items << urlOfPath(path);
    }
    return result;
}

Result read(const QList<QByteArray> &arguments)
{
    QByteArray folder;
    if (char *cwd = ::getcwd(nullptr, 0)) {
        folder = cwd;
        ::free(cwd);
    }
    Result result = read(arguments, folder);
    if (!arguments.isEmpty())
        qCInfo(lcDesktop) << "the command line names" << result.items.size() << "items to open:" << result.items;
    return result;
}

} // namespace DesktopArguments
