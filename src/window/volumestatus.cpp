#include "volumestatus.h"

#include "nativeurl.h"
#include "scheduling.h"
#include "volumetext.h"

#include <QHash>

#include <algorithm>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Enough folders to tell the volumes of a large list apart, never a walk over all of its jobs' folders.
constexpr qsizetype mostFolders = 64;

} // namespace

VolumeStatus::VolumeStatus(QObject *parent) : QObject(parent)
{
    m_refreshSoon.setSingleShot(true);
    m_refreshSoon.setInterval(150);
    connect(&m_refreshSoon, &QTimer::timeout, this, &VolumeStatus::refresh);
    connect(&m_factsWatch, &QFutureWatcher<QList<Looked>>::finished, this, [this] {
        if (m_factsWatch.property("generation").toULongLong() == m_factsGeneration)
            showFacts(m_factsWatch.result());
    });
    connect(&m_ejectLook, &QFutureWatcher<QList<Looked>>::finished, this,
            [this] { ejectLooked(m_ejectLook.result()); });
    connect(&m_ejectWatch, &QFutureWatcher<UDisks::EjectResult>::finished, this, [this] {
        const UDisks::EjectResult result = m_ejectWatch.result();
        // A stick that is gone is not offered again; a refusal can be tried again.
        setEject(result.ejected != UDisks::Ejected::Done, false, UDisks::ejectText(result));
        m_refreshSoon.start();
    });
}

VolumeStatus::~VolumeStatus()
{
    // Looks still under way only return values: they end on their own.
    for (auto *watch : {&m_factsWatch, &m_ejectLook})
        disconnect(watch, nullptr, this, nullptr);
    disconnect(&m_ejectWatch, nullptr, this, nullptr);
}

void VolumeStatus::setQueue(ConversionQueue *queue)
{
    if (m_queue == queue)
        return;
    if (m_queue) {
        disconnect(m_queue->settings(), nullptr, this, nullptr);
        disconnect(m_queue->list(), nullptr, this, nullptr);
        disconnect(m_queue->runner(), nullptr, this, nullptr);
    }
    m_queue = queue;
    if (m_queue) {
        auto soon = [this] { m_refreshSoon.start(); };
        connect(m_queue->settings(), &ConversionSettings::outputDirectoryChanged, this, soon);
        connect(m_queue->settings(), &ConversionSettings::presetChanged, this, &VolumeStatus::updateWarning);
        connect(m_queue->list(), &JobList::countChanged, this, [this] {
            if (m_queue && m_queue->settings()->outputDirectory().isEmpty())
                m_refreshSoon.start();
        });
        connect(m_queue->runner(), &BatchRunner::batchStarted, this, [this] {
            m_batchFolders.clear();
            setEject(false, false, {});
        });
        connect(m_queue->runner(), &BatchRunner::jobFinished, this, [this](Job *job, Job::State outcome) {
            if (outcome != Job::State::Done)
                return;
            const QByteArray folder = NativeUrl::folder(NativeUrl::path(job->outputURL()));
            if (!folder.isEmpty() && !m_batchFolders.contains(folder) && m_batchFolders.size() < mostFolders)
                m_batchFolders.append(folder);
        });
        connect(m_queue->runner(), &BatchRunner::batchFinished, this, &VolumeStatus::batchFinished);
        m_refreshSoon.start();
    }
    emit queueChanged();
}

QList<QByteArray> VolumeStatus::destinationFolders() const
{
    QList<QByteArray> folders;
    if (!m_queue)
        return folders;
    const QByteArray chosen = m_queue->settings()->outputDirectoryPath();
    if (!chosen.isEmpty())
        return {chosen};
    // Beside each source: the sources' folders, a few of them.
    QSet<QByteArray> seen;
    for (const auto &job : m_queue->list()->jobList()) {
        const QByteArray folder = NativeUrl::folder(job->nativePath());
        if (seen.contains(folder))
            continue;
        seen.insert(folder);
        folders.append(folder);
        if (folders.size() >= mostFolders)
            break;
    }
    return folders;
}

QList<VolumeStatus::Looked> VolumeStatus::look(const QList<QByteArray> &folders)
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

void VolumeStatus::refresh()
{
    const QList<QByteArray> folders = destinationFolders();
    ++m_factsGeneration;
    if (folders.isEmpty()) {
        showFacts({});
        return;
    }
    m_factsWatch.setProperty("generation", m_factsGeneration);
    m_factsWatch.setFuture(QtConcurrent::run(&Scheduling::volumePool(), [folders] { return look(folders); }));
}

void VolumeStatus::showFacts(const QList<Looked> &looked)
{
    m_shown.clear();
    QSet<QByteArray> mounts;
    for (const Looked &l : looked) {
        if (l.facts.found && !mounts.contains(l.facts.mountPoint)) {
            mounts.insert(l.facts.mountPoint);
            m_shown.append(l);
        }
    }
    // The line is for sticks and cards, what the errand is about: a fixed disk needs no words
    // (and the settings column keeps its room for the preset's description).
    QString line;
    const auto stick = std::find_if(m_shown.cbegin(), m_shown.cend(), [](const Looked &l) { return l.facts.removable; });
    if (stick != m_shown.cend()) {
        VolumeFacts::Facts first = stick->facts;
        // A stick chosen as the folder itself: its label is the line above already.
        if (m_queue && NativeUrl::fileName(m_queue->settings()->outputDirectoryPath()) == first.label.toUtf8())
            first.label.clear();
        line = VolumeText::factsLine(first, int(m_shown.size()) - 1);
    }
    if (line != m_factsLine) {
        m_factsLine = line;
        emit factsChanged();
    }
    updateWarning();
}

void VolumeStatus::updateWarning()
{
    QString warning;
    if (m_queue) {
        for (const Looked &l : std::as_const(m_shown)) {
            warning = VolumeText::headUnitWarning(m_queue->settings()->preset().id, l.facts);
            if (!warning.isEmpty())
                break;
        }
    }
    if (warning != m_warning) {
        m_warning = warning;
        emit factsChanged();
    }
}

void VolumeStatus::batchFinished()
{
    m_refreshSoon.start();
    if (m_batchFolders.isEmpty())
        return;
    const QList<QByteArray> folders = m_batchFolders;
    m_ejectLook.setFuture(QtConcurrent::run(&Scheduling::volumePool(), [folders] { return look(folders); }));
}

void VolumeStatus::ejectLooked(const QList<Looked> &looked)
{
    m_ejectable.clear();
    QSet<QString> blocks;
    for (const Looked &l : looked) {
        // Only udisks2 can take a stick away safely: without it nothing is offered.
        if (l.udisks && l.facts.ejectable && !l.objects.block.isEmpty() && !blocks.contains(l.objects.block)) {
            blocks.insert(l.objects.block);
            m_ejectable.append(l.objects);
        }
    }
    if (!m_queue || !m_queue->runner()->isRunning())
        setEject(!m_ejectable.isEmpty(), false, {});
    emit ejectLookEnded();
}

void VolumeStatus::eject()
{
    if (m_ejecting || m_ejectable.isEmpty() || (m_queue && m_queue->runner()->isRunning()))
        return;
    setEject(true, true, {});
    const QList<UDisks::Objects> volumes = m_ejectable;
    // Every output of the batch was flushed (file and folder) before its job was done: the
    // volumes are unmounted only now, one after another.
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

void VolumeStatus::setEject(bool offered, bool ejecting, const QString &status)
{
    if (m_ejectOffered == offered && m_ejecting == ejecting && m_ejectStatus == status)
        return;
    m_ejectOffered = offered;
    m_ejecting = ejecting;
    m_ejectStatus = status;
    emit ejectChanged();
}
