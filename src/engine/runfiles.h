#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>

#include <functional>
#include <memory>

class ReturnPoint;
class TemporaryOutput;
namespace Files {
class HeldFile;
}

// What a run holds on the volume, and its work there that outlives a step: the hidden file ffmpeg
// writes, the source held open while ffmpeg reads it, and the sweep of leftovers beside the
// output. One holder at a time: the run while ffmpeg works, then the saving step, which takes
// both over (take) and lets go of them itself. Everything is let go on the volume threads: the
// main thread waits on a volume only on the way out, and only a bounded time.
class RunFiles
{
public:
    RunFiles() = default;
    ~RunFiles();
    RunFiles(const RunFiles &) = delete;
    RunFiles &operator=(const RunFiles &) = delete;

    void hold(std::shared_ptr<TemporaryOutput> temporary, std::shared_ptr<Files::HeldFile> source);
    const std::shared_ptr<TemporaryOutput> &temporary() const { return m_temporary; }
    const std::shared_ptr<Files::HeldFile> &source() const { return m_source; }
    // Hands both over to the saving step: from now on it alone keeps or removes them. `work` is
    // that step, waited for as the run settles or goes.
    void handOver(std::shared_ptr<TemporaryOutput> *temporary, std::shared_ptr<Files::HeldFile> *source);
    void follow(const QFuture<void> &work) { m_handedTo = work; }

    // Starts removing, from the output's `folder`, the hidden files of runs that never ended.
    void sweep(const QByteArray &folder);

    // The run has ended: the hidden file is removed when `removeTemporary` (the output did not
    // take its name). `done` is called on the main thread, through `point`, once that, the sweep
    // and the saving step are over; false, and `done` is not called, when nothing was left to
    // wait for.
    bool settle(bool removeTemporary, const std::shared_ptr<ReturnPoint> &point, std::function<void()> done);

    // Lets go of what is still held, on the volume threads: the hidden file is removed unless it
    // took its name.
    void release();
    // The way out: the same, waiting at most `ms` for the hidden file's removal, the sweep and
    // the saving step (which, once its final move has begun, completes it).
    void releaseWaiting(int ms);

private:
    QList<QFuture<void>> pending() const;

    std::shared_ptr<TemporaryOutput> m_temporary;
    std::shared_ptr<Files::HeldFile> m_source;
    QFuture<void> m_sweep;
    QFuture<void> m_handedTo;
};
