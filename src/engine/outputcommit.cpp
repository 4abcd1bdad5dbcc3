#include "outputcommit.h"

#include "conversionrun.h"
#include "mediainfo.h"
#include "nativeurl.h"
#include "outputrecord.h"
#include "process.h"
#include "runphase.h"
#include "temporaryoutput.h"
#include "tools.h"

#include "argumentpath.h"

#include <QFile>
#include <QMutex>
#include <QSet>

#include <chrono>

namespace {

// Volume threads may still be at work after `main` has returned (a call stuck on a volume that
// does not answer): nothing they use is destroyed at exit. A QBasicMutex has no destructor.
QBasicMutex flushObserverLock;
std::function<void(const QByteArray &)> &flushObserver()
{
    static auto *observer = new std::function<void(const QByteArray &)>;
    return *observer;
}

void observeFlush(const QByteArray &path)
{
    // Called outside the lock: an observer that holds one run's flush holds no other run's.
    std::function<void(const QByteArray &)> observer;
    {
        QMutexLocker locker(&flushObserverLock);
        observer = flushObserver();
    }
    if (observer)
        observer(path);
}

// The output as ffprobe reads it back: at the window's own priority (the user waits on it, and a
// machine busy with other work must not make a good output fail), with a generous bound; none when
// ffprobe gave no answer.
constexpr std::chrono::seconds readBackTimeout{60};

// How close to FAT's largest file an output must have come for its size limit to be the volume's.
constexpr qint64 fatLimitMargin = 64 * 1024 * 1024;

std::optional<MediaInfo> readBack(const TemporaryOutput &output)
{
    const std::optional<QString> ffprobe = Tools::ffprobe();
    if (!ffprobe)
        return std::nullopt;
    // Through the private folder's descriptor, like ffmpeg.
    const ProcessResult result =
        Processes::run(*ffprobe, MediaInfo::probeArguments(QFile::decodeName(output.path())), readBackTimeout,
                       Processes::Priority::Normal, {}, output.descriptors());
    if (!result.started || result.timedOut || result.abandoned)
        return std::nullopt;
    return MediaInfo::fromJson(result.standardOutput);
}

} // namespace

QString OutputCommit::saveFailureText(int error)
{
    return QStringLiteral("не сохранить файл: ") + Files::errorText(error);
}

OutputCommit::OutputCommit(OutputNaming naming, Request request, const std::shared_ptr<RunPhase> &phase)
    : m_naming(std::move(naming)), m_request(std::move(request)), m_phase(phase)
{
}

void OutputCommit::setFlushObserverForTesting(std::function<void(const QByteArray &)> observer)
{
    QMutexLocker locker(&flushObserverLock);
    flushObserver() = std::move(observer);
}

OutputCommit::~OutputCommit()
{
    letGo();
}

void OutputCommit::letGo()
{
    if (m_request.temporary)
        m_request.temporary->discard();
    if (m_request.sourceFile)
        m_request.sourceFile->close();
}

OutputCommit::Result OutputCommit::failed(const QString &message)
{
    m_request.temporary->discard();
    Result r;
    r.message = message;
    return r;
}

OutputCommit::Result OutputCommit::cancelled()
{
    m_request.temporary->discard();
    Result r;
    r.ending = Ending::Cancelled;
    return r;
}

OutputCommit::Result OutputCommit::run()
{
    Result r = end();
    // What this step took over is let go here, on the volume thread, whatever the ending.
    letGo();
    return r;
}

OutputCommit::Result OutputCommit::end()
{
    const Request &q = m_request;
    const std::shared_ptr<TemporaryOutput> &temporary = q.temporary;
    // What ffmpeg read may be a part of a file still being written, or of two files: whatever it
    // said, that output is not the source's. Judged by the file it opened, not by the name.
    if (m_phase->isCancelled())
        return cancelled();
    if (q.sourceStamp) {
        // A source that cannot even be looked at any more is gone (its volume unplugged), not changed.
        const std::optional<Files::HeldFile::Stamp> now = q.sourceFile->stamp();
        if (!now)
            return failed(ConversionRun::sourceGoneText(q.sourceName));
        if (*now != q.sourceStamp)
            return failed(ConversionRun::sourceChangedText(q.sourceName));
    }
    if (!q.failure.isEmpty()) {
        if (q.sizeLimit) {
            // The volume's limit only when the file reached it: short of it, the limit was the
            // process's own (ulimit -f).
            const QString name = QFile::decodeName(NativeUrl::fileName(q.destination));
            const std::optional<Files::FileStamp> made = temporary->stamp();
            const bool atFatLimit = made && made->size >= Files::fatMaxFileBytes - fatLimitMargin;
            if (atFatLimit && Files::volumeInfo(NativeUrl::folder(q.destination)).isFat)
                return failed(ConversionRun::fatLimitText(name));
            if (!atFatLimit && made)
                return failed(ConversionRun::processLimitText(name));
        }
        return failed(q.failure);
    }
    if (Files::fileSize(temporary->path()) <= 0)
        return failed(QStringLiteral("ffmpeg не создал файл"));
    // An MP4-family output tells what the check needs from its own index; ffprobe reads the rest.
    std::optional<MediaInfo> written = OutputCheck::containerFacts(temporary->path(), q.preset.ext);
    if (!written)
        written = readBack(*temporary);
    if (!written)
        return failed(QStringLiteral("готовый файл не удалось проверить: ffprobe не ответил"));
    const QString verdict =
        OutputCheck::verdict(*written, OutputCheck::index(temporary->path(), q.preset.ext), q.expected);
    if (!verdict.isEmpty())
        return failed(verdict);
    if (m_phase->isCancelled())
        return cancelled();
    // Whose it is travels with the file, on the disk with its data: the attribute before the
    // file's flush; where the volume keeps none, the folder's record before the folder's flush.
    const std::optional<Files::FileStamp> made = temporary->stamp();
    std::optional<QByteArray> record;
    if (made && q.sourceKey)
        record = OutputRecord::text({*q.sourceKey, q.preset.id.toUtf8(), made->size, made->modifiedNs});
    const bool marked = record && temporary->setAttribute(OutputRecord::attributeName, *record) == 0;
    // On the disk before it has its name: a stick pulled out at «Готово» holds the file.
    observeFlush(temporary->path());
    if (const int e = temporary->sync(); e != 0)
        return failed(saveFailureText(e));
    // The point of no return: from here the move completes or fails, whatever a stop or the way
    // out asks meanwhile.
    if (!m_phase->beginCommit())
        return cancelled();
    QByteArray destination;
    if (const QString failure = moveToName(&destination); !failure.isEmpty())
        return failed(failure);
    temporary->keep();
    const QByteArray folder = NativeUrl::folder(destination);
    const QByteArray outputName = NativeUrl::fileName(destination);
    int recordError = 0;
    if (record && !marked)
        recordError = OutputRecord::setFolderEntry(temporary->folderDescriptor(), outputName, *record);
    observeFlush(folder);
    const int folderError = temporary->syncFolder();
    if (folderError != 0 || recordError == EIO) {
        // The name may not survive: not «Готово». The file is this run's own, and goes.
        temporary->removeTaken(outputName);
        return failed(saveFailureText(folderError != 0 ? folderError : recordError));
    }
    temporary->discard(); // kept: only the descriptors are let go
    Result r;
    r.ending = Ending::Saved;
    r.destination = destination;
    // As the name reaches it now (through FUSE a renamed file may answer with another inode).
    r.file = Files::stamp(destination);
    r.size = r.file ? r.file->size : (made ? made->size : 0);
    return r;
}

QString OutputCommit::moveToName(QByteArray *destination)
{
    // The destination was decided before ffmpeg ran; a file that has appeared there since
    // (another window, another program) is never replaced: the output takes the next free name
    // instead. The earlier output may have been replaced by another file meanwhile (or removed):
    // only the file that was judged ours is replaced.
    const Request &q = m_request;
    QByteArray path = q.destination;
    bool replaces = q.replaces;
    std::optional<Files::FileStamp> replacedStamp = q.replacedStamp;
    QSet<QByteArray> taken;
    for (int attempt = 0;; ++attempt) {
        int error = 0;
        Files::MoveResult moved;
        // The folder named is the one the file was made in: one renamed or removed meanwhile
        // is told as such, not as a failed write.
        if (!q.temporary->isIn(NativeUrl::folder(path)))
            return ConversionRun::folderGoneText(QFile::decodeName(NativeUrl::fileName(NativeUrl::folder(path))));
        const bool replacing = replaces && Files::stamp(path) == replacedStamp;
        moved = q.temporary->moveTo(NativeUrl::fileName(path), replacing, &error);
        if (moved == Files::MoveResult::Moved) {
            *destination = path;
            return {};
        }
        if (moved == Files::MoveResult::Failed || attempt >= 1000)
            return saveFailureText(error);
        taken.insert(path);
        const OutputNaming::Destination next =
            m_naming.decide(q.source, q.preset.id, q.preset.ext, q.outputDirectory, taken, q.sourceKey);
        path = next.path;
        replaces = next.replaces;
        replacedStamp = replaces ? Files::stamp(path) : std::nullopt;
    }
}
