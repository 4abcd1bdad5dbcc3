/*
 * Creates a hidden output file with a random name in a folder, locks it, and keeps the folder open
 * so that later syncing and removal go through that descriptor. discard removes the file unless
 * keep was called, and the destructor calls it too. The static name rules decide which leftovers
 * removeLeftovers may delete.
 */
#include "temporaryoutput.h"

#include "files.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Plain characters, not an object: the volume threads may still use it after `main` has returned.
constexpr char prefixText[] = ".tarnel-";
constexpr QByteArrayView prefix(prefixText);
constexpr int randomLength = 6;

} // namespace

TemporaryOutput::~TemporaryOutput()
{
    discard();
}

int TemporaryOutput::create(const QByteArray &folder, const QString &ext)
{
    // Starting at EEXIST makes the loop run at least once. Each clash draws a new random name, up
    // to 100 tries.
    int made = EEXIST;
    for (int attempt = 0; attempt < 100 && made == EEXIST; ++attempt) {
        m_name = makeName(ext);
        m_path = folder + '/' + m_name;
        made = m_lock.create(m_path);
    }
    // On failure the name is cleared, so discard removes nothing that this object did not make.
    if (made != 0) {
        m_name.clear();
        return made;
    }
    // If the folder cannot be opened, m_folder stays -1, and syncFolder and discard fall back to
    // working by path.
    m_folder = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return 0;
}

int TemporaryOutput::syncFolder(const QByteArray &folder) const
{
    if (m_folder >= 0)
        return ::fsync(m_folder) == 0 ? 0 : errno;
    return Files::syncFolder(folder);
}

void TemporaryOutput::discard()
{
    if (!m_kept && !m_name.isEmpty()) {
        if (m_folder >= 0)
            ::unlinkat(m_folder, m_name.constData(), 0);
        else
            Files::remove(m_path);
    }
    // Marking the file kept makes a second discard, such as the destructor's call after an
    // explicit one, remove nothing.
    m_kept = true;
    m_lock.close();
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = -1;
}

QByteArray TemporaryOutput::makeName(const QString &ext)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QByteArray name = prefix.toByteArray();
    for (int i = 0; i < randomLength; ++i)
        name += digits[QRandomGenerator::global()->bounded(36)];
    return name + '.' + ext.toUtf8();
}

bool TemporaryOutput::isName(const QByteArray &name)
{
    if (!name.startsWith(prefix))
        return false;
    const QByteArrayView rest = QByteArrayView(name).sliced(prefix.size());
    // For ".tarnel-a1b2c3.mp4" the rest is "a1b2c3.mp4": the dot must be at index 6, and at least
    // one extension character must follow it.
    if (rest.size() < randomLength + 2 || rest.at(randomLength) != '.')
        return false;
    // The extension must be lowercase letters and digits too, so a name made with "MP4" is not
    // recognised.
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (i == randomLength)
            continue;
        const char c = rest.at(i);
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

void TemporaryOutput::removeLeftovers(const QByteArray &folder, const QByteArray &own)
{
    for (const QByteArray &name : Files::entryNames(folder)) {
        if (name == own || !isName(name))
            continue;
        const QByteArray path = folder + '/' + name;
        // A match is removed only if it is a regular file, older than leftoverAgeSeconds and not
        // locked, which spares hidden files that runs are still writing.
        if (Files::kind(path) == Files::Kind::Regular &&
            Files::secondsSinceModified(path) > leftoverAgeSeconds && !Files::isLocked(path))
            Files::remove(path);
    }
}
