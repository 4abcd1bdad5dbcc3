/*
 * Turns a native path into text for a child program. A path that decodes and re-encodes unchanged
 * is used as it is; otherwise a link is made in a fresh mkdtemp folder, named after the source's
 * extension. If the link cannot be made, the folder is removed and the decoded path is used
 * anyway. The destructor unlinks before calling rmdir, which takes only empty folders.
 */
#include "argumentpath.h"

#include "files.h"

#include <QDir>
#include <QFile>

#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace Files {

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
        // For "/a/b/film.mkv" this gives "film.mkv" and then ".mkv"; with no slash, npos + 1 wraps
        // to 0 and the whole path is taken.
        const std::string dot = target.substr(target.find_last_of('/') + 1);
        const auto extAt = dot.find_last_of('.');
        const QByteArray link =
            m_folder + "/source" +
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
