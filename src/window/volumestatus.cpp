#include "volumestatus.h"

#include "nativeurl.h"
#include "scheduling.h"
#include "volumetext.h"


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
}

VolumeStatus::~VolumeStatus()
{
    // Looks still under way only return values: they end on their own.
    disconnect(&m_factsWatch, nullptr, this, nullptr);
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
    if (m_eject)
        disconnect(m_eject, nullptr, this, nullptr);
    m_queue = queue;
    m_eject = StickEject::of(queue);
    if (m_eject) {
        connect(m_eject, &StickEject::changed, this, &VolumeStatus::ejectChanged);
        connect(m_eject, &StickEject::lookEnded, this, &VolumeStatus::ejectLookEnded);
        // A stick taken away: the folder line follows.
        connect(m_eject, &StickEject::ejectEnded, this, [this] { m_refreshSoon.start(); });
    }
    if (m_queue) {
        auto soon = [this] { m_refreshSoon.start(); };
        connect(m_queue->settings(), &ConversionSettings::outputDirectoryChanged, this, soon);
        connect(m_queue->settings(), &ConversionSettings::presetChanged, this, &VolumeStatus::updateWarning);
        connect(m_queue->list(), &JobList::countChanged, this, [this] {
            if (m_queue && m_queue->settings()->outputDirectory().isEmpty())
                m_refreshSoon.start();
        });
        connect(m_queue->runner(), &BatchRunner::batchFinished, this, [this] { m_refreshSoon.start(); });
        m_refreshSoon.start();
    }
    emit queueChanged();
    emit ejectChanged();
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

void VolumeStatus::refresh()
{
    const QList<QByteArray> folders = destinationFolders();
    ++m_factsGeneration;
    if (folders.isEmpty()) {
        showFacts({});
        return;
    }
    m_factsWatch.setProperty("generation", m_factsGeneration);
    m_factsWatch.setFuture(QtConcurrent::run(&Scheduling::volumePool(), [folders] { return StickEject::look(folders); }));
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

void VolumeStatus::eject()
{
    if (m_eject)
        m_eject->eject();
}
