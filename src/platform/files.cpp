#include "files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace Files {

Kind kind(const QString &path)
{
    if (path.isEmpty())
        return Kind::Missing;
    const QFileInfo info(path);
    if (!info.exists())
        return Kind::Missing;
    return info.isDir() ? Kind::Folder : Kind::File;
}

bool isExecutableFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir() && info.isExecutable();
}

QStringList enumerateFiles(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

bool createDirectories(const QString &path, QString *errorText)
{
    std::error_code error;
    const std::filesystem::path p(QFile::encodeName(path).toStdString());
    std::filesystem::create_directories(p, error);
    if (!error)
        return true;
    // create_directories reports an error for an existing folder on some libraries; accept it.
    std::error_code ignored;
    if (std::filesystem::is_directory(p, ignored))
        return true;
    if (errorText)
        *errorText = QString::fromLocal8Bit(error.message());
    return false;
}

qint64 fileSize(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir() ? info.size() : 0;
}

bool remove(const QString &path)
{
    return QFile::remove(path);
}

QString identity(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!folder.isEmpty())
        return folder + QLatin1Char('/') + info.fileName();
    return QDir::cleanPath(info.absoluteFilePath());
}

} // namespace Files
