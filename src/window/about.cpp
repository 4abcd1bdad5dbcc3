/*
 * Supplies the About view's data: fixed texts, the shortcut and log-category tables turned into
 * rows for QML, and one line each for ffmpeg and ffprobe. Those two lines start as a placeholder
 * and are filled by refresh. refresh marks a search as running, then finds and queries both tools
 * on a background thread. It hands the texts back through a queued call on the application object,
 * so members and signals are touched only on that object's thread. toolVersion and toolLine are
 * static, so the version parsing and the line wording can be called without an instance.
 */
#include "about.h"

#include "process.h"
#include "scheduling.h"
#include "tools.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVariantMap>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Rows for the view: the key, what it is, and whether the key is a name set in the monospaced face.
QVariantList toList(const QList<About::Entry> &entries, bool mono)
{
    QVariantList list;
    // Every row gets the same `mono` flag, so one list is either all monospaced keys or none.
    for (const About::Entry &entry : entries)
        list.append(QVariantMap{{QStringLiteral("key"), QString::fromUtf8(entry.key)},
                                {QStringLiteral("what"), QString::fromUtf8(entry.what)},
                                {QStringLiteral("mono"), mono}});
    return list;
}

// The tool's path and version, asked in the calling (background) thread.
QString describe(const std::optional<QString> &path)
{
    std::optional<QString> version;
    // With no path, `version` stays empty and toolLine reports the tool as not found.
    if (path) {
        // The user is looking at the view: a normal priority, and time for a loaded machine.
        const ProcessResult result = Processes::run(*path, {QStringLiteral("-version")}, 30s);
        // A tool that failed to start, ran past the 30 s limit or exited non-zero keeps no
        // version, and its line says the version was not determined.
        if (result.started && !result.timedOut && result.exitCode == 0)
            version = About::toolVersion(result.standardOutput);
    }
    return About::toolLine(path, version);
}

} // namespace

About::About(QObject *parent) : QObject(parent)
{
    // Shown until the first refresh delivers its result.
    m_ffmpegText = m_ffprobeText = QStringLiteral("ищется…");
}

const QList<About::Entry> &About::shortcutTable()
{
    // A function-local static, built once on first use and returned by reference for the rest of
    // the program.
    static const QList<Entry> table{
        {"Ctrl+O", "добавить файлы и папки"},
        {"Ctrl+Enter", "начать конвертацию или остановить её"},
        {"Ctrl+Shift+O", "выбрать папку для готовых файлов"},
        {"Ctrl+Shift+R", "показать последний готовый файл в папке"},
        {"Delete", "убрать выбранный файл из списка"},
        {"Ctrl+Delete", "убрать из списка завершённые"},
        {"Enter", "почему не получилось (у файла с ошибкой)"},
        {"F1", "о программе"},
        {"Ctrl+Q", "выйти"},
    };
    return table;
}

const QList<About::Entry> &About::logCategoryTable()
{
    static const QList<Entry> table{
        {"tarnel.run", "каждая конвертация: команда ffmpeg, как он завершился, итог"},
        {"tarnel.probe", "каждый запрос к ffprobe и что он нашёл"},
        {"tarnel.naming", "каждое имя готового файла и почему оно выбрано"},
        {"tarnel.desktop", "переданные файлы, уведомления, запрет сна, запуск и передний план"},
    };
    return table;
}

std::optional<QString> About::toolVersion(const QByteArray &output)
{
    // Only the first line is read; with no newline the whole output is that line.
    const qsizetype end = output.indexOf('\n');
    const QByteArray first = (end < 0 ? output : output.left(end)).trimmed();
    // Empty output or a first line without " version " gives no value. "ffmpeg version" alone also
    // gives none, because trimming removed the trailing space the search needs.
    const qsizetype at = first.indexOf(" version ");
    if (at < 0)
        return std::nullopt;
    const QByteArray rest = first.mid(at + 9).trimmed();
    const qsizetype space = rest.indexOf(' ');
    const QByteArray version = space < 0 ? rest : rest.left(space);
    if (version.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(version);
}

QString About::toolLine(const std::optional<QString> &path, const std::optional<QString> &version)
{
    if (!path)
        return QStringLiteral("не найден");
    if (!version)
        return QStringLiteral("%1 (версия не определена)").arg(*path);
    return QStringLiteral("%1, версия %2").arg(*path, *version);
}

QString About::version() const
{
    // QStringLiteral needs TARNEL_VERSION to expand to a string literal at build time.
    return QStringLiteral(TARNEL_VERSION);
}

QString About::licenceText() const
{
    return QStringLiteral("Свободная программа: её можно распространять и изменять на условиях "
                          "GNU General Public License версии 3 или (по вашему выбору) любой более "
                          "поздней (GPL-3.0-or-later). Никаких гарантий.");
}

QString About::outputsText() const
{
    return QStringLiteral("Готовые файлы сохраняются в папку «Tarnel Converted» рядом с каждым "
                          "исходным файлом или в папку, выбранную в настройках. Исходные файлы "
                          "не изменяются.");
}

QVariantList About::shortcuts() const
{
    return toList(shortcutTable(), false);
}

QVariantList About::logCategories() const
{
    return toList(logCategoryTable(), true);
}

void About::refresh()
{
    // A call made while a search runs does nothing; the running search's result answers it too.
    if (m_searching)
        return;
    setSearching(true);
    // The object may be destroyed before the background work ends; the QPointer lets the queued
    // lambda notice and drop the result.
    QPointer<About> self(this);
    Scheduling::inBackground([self] {
        // Both tools are looked up and run one after the other on the same background thread,
        // ffmpeg first.
        const QString ffmpeg = describe(Tools::ffmpeg());
        const QString ffprobe = describe(Tools::ffprobe());
        // Queued on the application object, so the lambda runs on that object's thread rather than
        // the background thread.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, ffmpeg, ffprobe] {
            if (!self)
                return;
            self->m_ffmpegText = ffmpeg;
            self->m_ffprobeText = ffprobe;
            // The texts change before `searching` goes false, so a view reacting to the end of the
            // search already reads the new lines.
            emit self->toolsChanged();
            self->setSearching(false);
        }, Qt::QueuedConnection);
    });
}

void About::setSearching(bool searching)
{
    // The signal fires only on a real change, so refresh's set-and-clear pair emits once each.
    if (m_searching == searching)
        return;
    m_searching = searching;
    emit searchingChanged();
}
