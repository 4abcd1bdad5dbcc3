/*
 * Collects the output folders of a batch's finished jobs and, when the batch ends, looks up their
 * volumes on a volume-pool thread, offering an eject when udisks2 reports an ejectable one.
 * Control runs from batchStarted (reset) through jobFinished (collect folders) and batchFinished
 * (start the look) to looked (decide m_ejectable and the offer), then to eject() on request, whose
 * result returns through m_ejectWatch. Every change of offered, ejecting and status goes through
 * set(). The worker lambdas capture copied lists and touch no member; both watchers deliver their
 * results on this object's thread.
 */
#include "stickeject.h"

#include "conversionqueue.h"
#include "desktoplog.h"
#include "nativeurl.h"
#include "scheduling.h"

#include <QHash>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Enough folders to tell the volumes of a large batch apart, never a look at all of its jobs' folders.
constexpr qsizetype mostFolders = 64;

} // namespace

// Reuses the queue's direct StickEject child when there is one, so every call for a queue shares
// one object; a new one is parented to the queue and goes with it. A null queue gives null.
StickEject *StickEject::of(ConversionQueue *queue)
{
    if (!queue)
        return nullptr;
    if (auto *existing = queue->findChild<StickEject *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new StickEject(queue);
}

StickEject::StickEject(ConversionQueue *queue) : QObject(queue), m_queue(queue)
{
    BatchRunner *runner = queue->runner();
    connect(runner, &BatchRunner::batchStarted, this, &StickEject::batchStarted);
    // Only jobs that ended Done count. Each folder is kept once, and once mostFolders distinct
    // folders are held, later ones are dropped.
    connect(runner, &BatchRunner::jobFinished, this, [this](Job *job, Job::State outcome) {
        if (outcome != Job::State::Done)
            return;
        const QByteArray folder = NativeUrl::folder(NativeUrl::path(job->outputURL()));
        if (!folder.isEmpty() && !m_batchFolders.contains(folder) && m_batchFolders.size() < mostFolders)
            m_batchFolders.append(folder);
    });
    connect(runner, &BatchRunner::batchFinished, this, &StickEject::batchFinished);
    // The look's result is ready by the time finished arrives, and looked() then runs on this
    // object's thread.
    connect(&m_look, &QFutureWatcher<QList<Looked>>::finished, this, [this] { looked(m_look.result()); });
    connect(&m_ejectWatch, &QFutureWatcher<UDisks::EjectResult>::finished, this, [this] {
        const UDisks::EjectResult result = m_ejectWatch.result();
        qCInfo(lcDesktop) << "eject ended:" << UDisks::ejectText(result);
        // A stick that is gone is not offered again; a refusal can be tried again.
        set(result.ejected != UDisks::Ejected::Done, false, UDisks::ejectText(result));
        // Emitted after set(), so a listener already sees the new offered, ejecting and status
        // values.
        emit ejectEnded(result);
    });
}

StickEject::~StickEject()
{
    // Looks and ejects still under way only return values: they end on their own.
    disconnect(&m_look, nullptr, this, nullptr);
    disconnect(&m_ejectWatch, nullptr, this, nullptr);
}

// Reads each folder's volume facts from the mount table and asks udisks2 only for the first folder
// on each found mount point. For example, two folders on the same stick fetch udisks2's object
// list once, and the second copies the first's facts and objects. The result keeps one entry per
// folder, in input order.
QList<StickEject::Looked> StickEject::look(const QList<QByteArray> &folders)
{
    QList<Looked> looked;
    const UDisks::SystemBus systemBus;
    const QDBusConnection &bus = systemBus.connection();
    const bool udisks = UDisks::available(bus);
    QHash<QByteArray, Looked> byMount;
    for (const QByteArray &folder : folders) {
        Looked l;
        l.folder = folder;
        l.facts = VolumeFacts::read(folder);
        // Only found facts reuse an earlier entry; unfound ones take the else branch, where
        // udisks2 is not asked and udisks stays false.
        if (const auto known = byMount.constFind(l.facts.mountPoint); l.facts.found && known != byMount.cend()) {
            l.facts = known->facts;
            l.objects = known->objects;
            l.udisks = known->udisks;
        } else {
            if (udisks && l.facts.found) {
                l.objects = UDisks::complete(bus, l.facts);
                l.udisks = true;
            }
            byMount.insert(l.facts.mountPoint, l);
        }
        looked.append(l);
    }
    return looked;
}

// Withdraws the offer and its status at the start, so nothing from an earlier batch stays offered
// while this one runs.
void StickEject::batchStarted()
{
    m_batchFolders.clear();
    m_ejectable.clear();
    set(false, false, {});
}

void StickEject::batchFinished()
{
    // With no job done there is no look, so the offer stays withdrawn and lookEnded is not
    // emitted.
    if (m_batchFolders.isEmpty())
        return;
    m_looking = true;
    const QList<QByteArray> folders = m_batchFolders;
    m_look.setFuture(QtConcurrent::run(&Scheduling::volumePool(), [folders] { return look(folders); }));
}

// Keeps each ejectable volume udisks2 knows once, by block path, since many folders can share one
// stick.
void StickEject::looked(const QList<Looked> &looked)
{
    m_looking = false;
    m_ejectable.clear();
    QSet<QString> blocks;
    for (const Looked &l : looked) {
        // Only udisks2 can take a stick away safely: without it nothing is offered.
        if (l.udisks && l.facts.ejectable && !l.objects.block.isEmpty() && !blocks.contains(l.objects.block)) {
            blocks.insert(l.objects.block);
            m_ejectable.append(l.objects);
        }
    }
    // If another batch started meanwhile, nothing is offered here and that batch's own finish
    // looks again. A queue already gone does not hold the offer back.
    if (!m_queue || !m_queue->runner()->isRunning())
        set(!m_ejectable.isEmpty(), false, {});
    emit lookEnded();
}

// Marking ejecting at once makes a second call return early until the watcher's finished handler
// clears it.
void StickEject::eject()
{
    if (!m_offered || m_ejecting || m_ejectable.isEmpty() || (m_queue && m_queue->runner()->isRunning()))
        return;
    set(true, true, {});
    const QList<UDisks::Objects> volumes = m_ejectable;
    qCInfo(lcDesktop) << "ejecting" << volumes.size() << "volume(s)";
    // Volumes are ejected in order, and the first result that is not Done ends the loop and is
    // reported, so the remaining volumes stay mounted.
    m_ejectWatch.setFuture(QtConcurrent::run(&Scheduling::volumePool(), [volumes] {
        const UDisks::SystemBus bus;
        for (const UDisks::Objects &objects : volumes) {
            const UDisks::EjectResult result = UDisks::eject(bus.connection(), objects);
            if (result.ejected != UDisks::Ejected::Done)
                return result;
        }
        return UDisks::EjectResult{UDisks::Ejected::Done, {}};
    }));
}

// Emits changed only when one of the three values really changes, so repeated resets stay silent.
void StickEject::set(bool offered, bool ejecting, const QString &status)
{
    if (m_offered == offered && m_ejecting == ejecting && m_status == status)
        return;
    m_offered = offered;
    m_ejecting = ejecting;
    m_status = status;
    emit changed();
}
