#pragma once

#include <QByteArray>
#include <QFuture>

#include <functional>
#include <memory>

class QObject;
class TemporaryOutput;
namespace Files {
class HeldFile;
}

// What a run holds on the volume, and its work there that outlives a step: the hidden file ffmpeg
// writes, the source held open while ffmpeg reads it, and the sweep of leftovers beside the
// output. Everything is let go on the volume threads: the main thread waits on a volume only on
// the way out, and only a bounded time.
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
    // The hidden file is the saving step's now: it keeps it or removes it.
    void handOverTemporary() { m_temporary.reset(); }

    // Starts removing, from the output's `folder`, the hidden files of runs that never ended.
    void sweep(const QByteArray &folder);

    // The run has ended: the hidden file is removed when `removeTemporary` (the output did not
    // take its name). `done` is called on `context`'s thread once that and the sweep are over;
    // false, and `done` is not called, when nothing was left to wait for.
    bool settle(bool removeTemporary, QObject *context, std::function<void()> done);

    // Lets go of what is still held, on the volume threads: the hidden file is removed unless it
    // took its name.
    void release();
    // The way out: the same, waiting at most `ms` for the hidden file's removal and the sweep.
    void releaseWaiting(int ms);

private:
    std::shared_ptr<TemporaryOutput> m_temporary;
    std::shared_ptr<Files::HeldFile> m_source;
    QFuture<void> m_sweep;
};
