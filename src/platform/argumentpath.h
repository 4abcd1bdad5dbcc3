#pragma once

#include <QByteArray>
#include <QString>

namespace Files {

// A path to hand to a child program as one argument. For a path Qt can represent this is the
// path itself; otherwise a symbolic link with a plain name, in a private temporary folder, that
// points at the file, and which is removed when the object goes away.
class ArgumentPath
{
public:
    explicit ArgumentPath(const QByteArray &native);
    ~ArgumentPath();
    ArgumentPath(const ArgumentPath &) = delete;
    ArgumentPath &operator=(const ArgumentPath &) = delete;

    QString text() const { return m_text; }

private:
    QString m_text;
    QByteArray m_link;
    QByteArray m_folder;
};

} // namespace Files
