#include "files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#include <stdlib.h>
#include <unistd.h>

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
    return createDirectories(QFile::encodeName(path), errorText);
}

bool createDirectories(const QByteArray &native, QString *errorText)
{
    std::error_code error;
    const std::filesystem::path p(native.toStdString());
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

namespace Files {

QList<QByteArray> enumerateNative(const QByteArray &folder)
{
    namespace fs = std::filesystem;
    QList<QByteArray> files;
    std::error_code error;
    fs::recursive_directory_iterator it(fs::path(folder.toStdString()),
                                        fs::directory_options::skip_permission_denied, error);
    if (error)
        return files;
    const fs::recursive_directory_iterator end;
    while (it != end) {
        const fs::directory_entry &entry = *it;
        const std::string name = entry.path().filename().native();
        if (!name.empty() && name.front() == '.') {
            if (entry.is_directory(error) && !entry.is_symlink(error))
                it.disable_recursion_pending();
        } else if (entry.is_regular_file(error)) {
            const std::string &p = entry.path().native();
            files.append(QByteArray(p.data(), qsizetype(p.size())));
        }
        it.increment(error);
        if (error) {
            // An entry vanished or could not be read: go on with the next one.
            error.clear();
        }
    }
    return files;
}

bool isRepresentable(const QByteArray &native)
{
    return QFile::encodeName(QFile::decodeName(native)) == native;
}

ArgumentPath::ArgumentPath(const QByteArray &native)
{
    if (isRepresentable(native)) {
        m_text = QFile::decodeName(native);
        return;
    }
    QByteArray folderTemplate = QFile::encodeName(QDir::tempPath()) + "/tarnel-arg-XXXXXX";
    if (char *made = ::mkdtemp(folderTemplate.data())) {
        m_folder = made;
        const std::string target = native.toStdString();
        const std::string dot = target.substr(target.find_last_of('/') + 1);
        const auto extAt = dot.find_last_of('.');
        const QByteArray link = m_folder + "/source" +
                                (extAt == std::string::npos ? QByteArray() : QByteArray(dot.substr(extAt).c_str()));
        // Only the extension is kept; it may itself hold bytes that are not UTF-8.
        const QByteArray safeLink = isRepresentable(link) ? link : m_folder + "/source";
        if (::symlink(native.constData(), safeLink.constData()) == 0) {
            m_link = safeLink;
            m_text = QFile::decodeName(safeLink);
            return;
        }
        ::rmdir(m_folder.constData());
        m_folder.clear();
    }
    m_text = QFile::decodeName(native);
}

ArgumentPath::~ArgumentPath()
{
    if (!m_link.isEmpty())
        ::unlink(m_link.constData());
    if (!m_folder.isEmpty())
        ::rmdir(m_folder.constData());
}

} // namespace Files

namespace Files {

QByteArray identity(const QByteArray &native)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path p(native.toStdString());
    if (p.is_relative()) {
        const fs::path here = fs::current_path(error);
        p = here / p;
    }
    const fs::path canonical = fs::canonical(p, error);
    if (!error)
        return QByteArray::fromStdString(canonical.string());
    // Not there yet: its folder's canonical form and its own name.
    const fs::path normal = p.lexically_normal();
    const fs::path folder = fs::canonical(normal.parent_path(), error);
    if (!error)
        return QByteArray::fromStdString((folder / normal.filename()).string());
    return QByteArray::fromStdString(normal.string());
}

} // namespace Files
