/*
 * Tracks whether ffmpeg can be found. A quick check of the fixed folders runs on the main thread,
 * and a full search runs in the background whose answer returns through a ReturnPoint closed by
 * the destructor. Requests that arrive during a search are folded into one further search, and
 * `searching` stays true across such chained searches.
 */
#include "toolstatus.h"

#include "files.h"
#include "returnpoint.h"
#include "scheduling.h"
#include "tools.h"

#include <QFile>
#include <QtConcurrent/qtconcurrenttask.h>

namespace {

bool ffmpegInFixedFolders()
{
    for (const QString &folder : Tools::searchPaths())
        if (Files::isExecutableFile(QFile::encodeName(folder + QStringLiteral("/ffmpeg"))))
            return true;
    return false;
}

// The search goes ahead of the probes of new jobs.
constexpr int searchPriority = 1;

} // namespace

ToolStatus::ToolStatus(QObject *parent)
    : QObject(parent), m_ffmpegAvailable(ffmpegInFixedFolders()), m_point(ReturnPoint::open())
{
    // The background search starts only when the fixed folders do not have ffmpeg.
    if (!m_ffmpegAvailable)
        recheck();
}

ToolStatus::~ToolStatus()
{
    // A search still running keeps the point alive, and closing it makes that search's late
    // answer, which would use `this`, be dropped.
    m_point->close();
}

void ToolStatus::recheck()
{
    // Any number of rechecks during a search lead to just one more search after it.
    if (m_searching) {
        m_searchAgain = true;
        return;
    }
    search();
}

void ToolStatus::search()
{
    // The flag is cleared before the search starts, so only requests made during this search ask
    // for another.
    m_searchAgain = false;
    setSearching(true);
    emit searchStarted();
    ReturnPoint::when(QtConcurrent::task([] { return Tools::ffmpeg().has_value(); })
                          .onThreadPool(Scheduling::pool())
                          .withPriority(searchPriority)
                          .spawn(),
                      m_point, [this](bool available) {
                          setFfmpegAvailable(available);
                          // `searching` is left true while a chained search begins, so listeners
                          // see no false-then-true flicker.
                          if (m_searchAgain) {
                              search();
                              return;
                          }
                          setSearching(false);
                      });
}

void ToolStatus::setFfmpegAvailable(bool available)
{
    if (m_ffmpegAvailable == available)
        return;
    m_ffmpegAvailable = available;
    emit ffmpegAvailableChanged();
}

void ToolStatus::setSearching(bool searching)
{
    if (m_searching == searching)
        return;
    m_searching = searching;
    emit searchingChanged();
}
