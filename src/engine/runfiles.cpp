#include "runfiles.h"

#include "heldfile.h"
#include "scheduling.h"
#include "temporaryoutput.h"

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QtConcurrent/qtconcurrenttask.h>

namespace {

// The sweep goes ahead of the probes of new jobs, like the rest of the run's work.
constexpr int sweepPriority = 1;

} // namespace

RunFiles::~RunFiles()
{
    release();
}

void RunFiles::hold(std::shared_ptr<TemporaryOutput> temporary, std::shared_ptr<Files::HeldFile> source)
{
    m_temporary = std::move(temporary);
    m_source = std::move(source);
}

void RunFiles::sweep(const QByteArray &folder)
{
    m_sweep = QtConcurrent::task([folder, own = m_temporary ? m_temporary->name() : QByteArray()] {
                  TemporaryOutput::removeLeftovers(folder, own);
              })
                  .onThreadPool(Scheduling::volumePool())
                  .withPriority(sweepPriority)
                  .spawn();
}

bool RunFiles::settle(bool removeTemporary, QObject *context, std::function<void()> done)
{
    QList<QFuture<void>> pending;
    if (m_temporary && removeTemporary)
        pending.append(QtConcurrent::task([t = std::move(m_temporary)] { t->discard(); })
                           .onThreadPool(Scheduling::volumePool())
                           .spawn());
    if (m_sweep.isValid() && !m_sweep.isFinished())
        pending.append(m_sweep);
    if (pending.isEmpty())
        return false;
    QtFuture::whenAll(pending.begin(), pending.end()).then(context, [done = std::move(done)](const auto &) {
        done();
    });
    return true;
}

void RunFiles::release()
{
    if (m_temporary)
        Scheduling::volumePool().start([t = std::move(m_temporary)] { t->discard(); });
    if (m_source)
        Scheduling::volumePool().start([f = std::move(m_source)] { f->close(); });
}

void RunFiles::releaseWaiting(int ms)
{
    const QDeadlineTimer deadline(ms);
    auto done = std::make_shared<QSemaphore>();
    int pending = 0;
    if (m_temporary) {
        ++pending;
        Scheduling::volumePool().start([t = std::move(m_temporary), done] {
            t->discard();
            done->release();
        });
    }
    if (m_sweep.isValid() && !m_sweep.isFinished()) {
        ++pending;
        m_sweep.then(QtFuture::Launch::Sync, [done] { done->release(); });
    }
    if (pending > 0)
        done->tryAcquire(pending, int(deadline.remainingTime()));
    release();
}
