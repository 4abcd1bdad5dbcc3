#include "fixture.h"

#include "job.h"
#include "jobtesting.h"
#include "mediainfo.h"
#include "tools.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// The empty loop leaves the last argument in source; it then waits while source.hold exists, up to
// 600 polls of 0.05 s (about 30 s), before answering.
const char ffprobeScript[] = R"SH(#!/bin/sh
for source; do :; done
n=0
while [ -e "$source.hold" ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n + 1)); done
if [ -e "$source.json" ]; then
  cat "$source.json"
else
  printf '%s' '{"streams":[{"index":0,"codec_type":"video","codec_name":"h264","width":1920,"height":1080},{"index":1,"codec_type":"audio","codec_name":"aac","channels":2}],"format":{"duration":"245.0"}}'
fi
)SH";

// source is the argument after -i and output the last argument. TERM or INT ends it with 255. A
// .slow source gives 60 reports 0.25 s apart (15 s), each 4083333 later; it then falls through to
// the normal run and still writes an output. A .hang source runs 2400 × 0.05 s = 120 s and exits 0
// with no output.
const char ffmpegScript[] = R"SH(#!/bin/sh
source=""
previous=""
for arg; do
  [ "$previous" = "-i" ] && source=$arg
  previous=$arg
  output=$arg
done
trap 'exit 255' TERM INT
if [ -e "$source.fail" ]; then
  cat "$source.fail" >&2
  exit 1
fi
if [ -e "$source.slow" ]; then
  n=1
  while [ $n -le 60 ]; do
    echo "out_time_ms=$((n * 4083333))" >&2
    echo "speed=2.47x" >&2
    echo "progress=continue" >&2
    sleep 0.25
    n=$((n + 1))
  done
fi
if [ -e "$source.hang" ]; then
  n=0
  while [ $n -lt 2400 ]; do sleep 0.05; n=$((n + 1)); done
  exit 0
fi
for ms in 61250000 122500000 183750000 245000000; do
  echo "out_time_ms=$ms" >&2
  echo "speed=12.5x" >&2
  echo "progress=continue" >&2
  sleep 0.05
done
# A complete MP4 as far as its layout goes: an index box and a free box, 123456 bytes in all.
{ printf '\000\000\000\010moov\000\001\342\070free'; head -c 123440 /dev/zero; } > "$output"
echo "progress=end" >&2
exit 0
)SH";

void writeScript(const QString &path, const char *text)
{
    QFile file(path);
    // Truncating lets a script be written over an older one.
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
    file.close();
    // Owner-only execute is enough for the locator to run the scripts as the same user.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QMimeData *mimeFor(const QList<QUrl> &urls, const QString &text)
{
    // Returned to the caller, who owns it; an empty list or text adds no format, so a drag can
    // carry URLs, text, both or neither.
    auto *mime = new QMimeData;
    if (!urls.isEmpty())
        mime->setUrls(urls);
    if (!text.isEmpty())
        mime->setText(text);
    return mime;
}

} // namespace

Fixture::Fixture(QObject *parent)
    : QObject(parent)
{
    writeScript(m_tools.filePath(QStringLiteral("ffprobe")), ffprobeScript);
    writeScript(m_tools.filePath(QStringLiteral("ffmpeg")), ffmpegScript);
}

void Fixture::installTools()
{
    Tools::setSearchPathsForTesting({m_tools.path()});
    // /bin/false as the shell makes the login-shell lookup find nothing, leaving only the search
    // paths.
    Tools::setShellForTesting(QStringLiteral("/bin/false"));
}

void Fixture::setToolsPresent(bool present)
{
    // m_noTools is never written to, so the locator finds no tools there.
    Tools::setSearchPathsForTesting({present ? m_tools.path() : m_noTools.path()});
}

void Fixture::useRealTools(bool real)
{
    Tools::setSearchPathsForTesting({real ? QStringLiteral("/usr/bin") : m_tools.path()});
}

bool Fixture::removeFile(const QUrl &file)
{
    return QFile::remove(file.toLocalFile());
}

QString Fixture::clipboardText() const
{
    // Without a clipboard, reads give an empty string and writes do nothing.
    return QGuiApplication::clipboard() ? QGuiApplication::clipboard()->text() : QString();
}

void Fixture::setClipboardText(const QString &text) const
{
    if (QGuiApplication::clipboard())
        QGuiApplication::clipboard()->setText(text);
}

QUrl Fixture::makeFile(const QString &relativePath, const QByteArray &contents)
{
    const QString path = m_sources.filePath(relativePath);
    // Creating the parent folders lets relativePath name nested paths such as "a/b/F.mkv".
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(contents);
    return QUrl::fromLocalFile(path);
}

QUrl Fixture::folder(const QString &relativePath) const
{
    const QString path = m_sources.filePath(relativePath);
    QDir().mkpath(path);
    return QUrl::fromLocalFile(path);
}

void Fixture::sidecar(const QUrl &source, const QString &suffix, const QByteArray &contents)
{
    // The name is the source's full name plus the suffix, so ".hold" on F.mkv gives F.mkv.hold, as
    // the scripts expect.
    QFile file(source.toLocalFile() + suffix);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(contents);
}

void Fixture::removeSidecar(const QUrl &source, const QString &suffix)
{
    QFile::remove(source.toLocalFile() + suffix);
}

void Fixture::setState(Job *job, int state, const QString &message)
{
    // QML passes the state as an int, which is cast to Job::State here.
    JobTesting::setState(*job, Job::State(state), message);
}

void Fixture::setProgress(Job *job, double progress)
{
    JobTesting::setProgress(*job, progress);
}

void Fixture::setSpeed(Job *job, const QString &speed)
{
    JobTesting::setSpeed(*job, speed);
}

void Fixture::setOutputSize(Job *job, qint64 size)
{
    JobTesting::setOutputSize(*job, size);
}

void Fixture::setInfo(Job *job, qint64 width, qint64 height, double duration, const QString &codec)
{
    // Only these four fields are set; the rest keep MediaInfo's defaults.
    MediaInfo info;
    info.width = width;
    info.height = height;
    info.duration = duration;
    info.videoCodec = codec;
    JobTesting::setInfo(*job, info);
}

bool Fixture::dragEnter(QQuickItem *item, qreal x, qreal y, const QList<QUrl> &urls, const QString &text)
{
    // The unique_ptr deletes the mime data when the method returns, after the window has handled
    // the event.
    std::unique_ptr<QMimeData> mime(mimeFor(urls, text));
    // The item's coordinates are mapped to scene coordinates, since the event goes to the window;
    // this event takes a QPoint, so they are rounded.
    QDragEnterEvent event(item->mapToScene(QPointF(x, y)).toPoint(), Qt::CopyAction | Qt::MoveAction, mime.get(),
                          Qt::LeftButton, Qt::NoModifier);
    // Starting out unaccepted makes the return value show only whether a handler accepted the
    // drag.
    event.setAccepted(false);
    QCoreApplication::sendEvent(item->window(), &event);
    return event.isAccepted();
}

bool Fixture::dragMove(QQuickItem *item, qreal x, qreal y, const QList<QUrl> &urls, const QString &text)
{
    std::unique_ptr<QMimeData> mime(mimeFor(urls, text));
    QDragMoveEvent event(item->mapToScene(QPointF(x, y)).toPoint(), Qt::CopyAction | Qt::MoveAction, mime.get(),
                         Qt::LeftButton, Qt::NoModifier);
    event.setAccepted(false);
    QCoreApplication::sendEvent(item->window(), &event);
    return event.isAccepted();
}

void Fixture::dragLeave(QQuickItem *item)
{
    // A leave event has no position or data, so only the window is needed.
    QDragLeaveEvent event;
    QCoreApplication::sendEvent(item->window(), &event);
}

bool Fixture::drop(QQuickItem *item, qreal x, qreal y, const QList<QUrl> &urls, const QString &text)
{
    std::unique_ptr<QMimeData> mime(mimeFor(urls, text));
    // The drop event takes the scene position as a QPointF, so it is not rounded.
    QDropEvent event(item->mapToScene(QPointF(x, y)), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton,
                     Qt::NoModifier);
    event.setAccepted(false);
    QCoreApplication::sendEvent(item->window(), &event);
    return event.isAccepted();
}
