#pragma once

#include "job.h"
#include "joblistmodel.h"
#include "mediafiles.h"
#include "outputnaming.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QElapsedTimer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <QUrl>

#include <memory>

class ReturnPoint;

// The window's jobs, in the order shown and converted: adding (a drop's folders walked in the
// background and landed a slice at a time), removing, and what is counted over them. Owns the
// jobs (with the batch's copy and a job's own probe and run as co-holders) and the record of the
// listed sources that output naming protects. Jobs' states are not its to change: the batch runner
// does that.
class JobList : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The job list belongs to a conversion queue")
    Q_PROPERTY(JobListModel *jobs READ jobs CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int doneCount READ doneCount NOTIFY doneCountChanged)
    Q_PROPERTY(Job *lastDoneJob READ lastDoneJob NOTIFY lastDoneJobChanged)
    Q_PROPERTY(QString refusal READ refusal NOTIFY refusalChanged)

public:
    explicit JobList(QObject *parent = nullptr);
    ~JobList() override;

    // Appends one waiting job per media URL that is not in the list yet (a URL given twice in
    // one call is added twice). Each new job starts probing its source in the background.
    Q_INVOKABLE void add(const QList<QUrl> &urls);
    // add(expand(urls)), with the folders walked in the background (on the volume threads: a
    // folder that does not answer holds neither the window nor the way out): the jobs are
    // appended later, in the order of the files, a slice per turn of the event loop when there
    // are many (so that a drop of 100,000 files never holds the window); then `expandedAdded`.
    // Calls land in the order their walks end (in the order of the calls when they end
    // together): a walk that waits on a volume does not hold back later ones.
    Q_INVOKABLE void addExpanded(const QList<QUrl> &urls);
    // The one rule for taking a job out: it is listed and not being converted (or saved).
    Q_INVOKABLE bool canRemove(Job *job) const;
    // Takes the job out of the list when canRemove allows it.
    Q_INVOKABLE void remove(Job *job);
    // Takes every finished job out, in one change; allowed while a batch runs.
    Q_INVOKABLE void clearFinished();

    // A file given by its own name (on the command line, dropped or picked alone) that was not
    // listed, and why.
    struct Refused
    {
        enum class Reason { NotMedia, Missing };
        QString name; // the file's name
        Reason reason;
    };
    // The short line that tells the files given by name that were not listed: "Не добавлено:
    // notes.txt — не видео и не звук". Empty when none was refused lately. Refusals of the adds
    // that land close together are told together; the line goes after `refusalMs` or when
    // dismissed. Files a folder holds are never told: a folder holds more than media.
    QString refusal() const { return m_refusal; }
    Q_INVOKABLE void dismissRefusal();
    static QString refusalText(const QList<Refused> &refused);
    static constexpr int refusalMs = 15000;

    JobListModel *jobs() const { return m_model; }
    const QList<std::shared_ptr<Job>> &jobList() const { return m_model->jobs(); }
    bool contains(const Job *job) const { return m_model->contains(job); }
    int count() const { return int(m_model->jobs().size()); }
    int doneCount() const { return m_doneCount; }
    // The latest added of the listed done jobs; none when none is done.
    Job *lastDoneJob() const { return m_lastDoneJob; }

    // The names of outputs: knows the listed sources, so that no output ever takes one's place.
    OutputNaming &naming() { return m_naming; }

signals:
    void countChanged();
    void doneCountChanged();
    void lastDoneJobChanged();
    void refusalChanged();
    // The files of one addExpanded call have been added.
    void expandedAdded();
    // `jobs` have been taken out of the list (still alive while this is delivered).
    void jobsRemoved(const QList<Job *> &jobs);

private:
    using Found = MediaFiles::Found;
    friend class Job;
    bool isListed(const QByteArray &path) const;
    void appendJobs(const QList<Found> &found);
    void landExpansions();
    void landSome();
    void forget(QList<std::shared_ptr<Job>> removed);
    void releaseSome();
    // Told by a listed job as it becomes done (done is final: once per job).
    void jobDone(Job *job);
    void setLastDoneJob(Job *job);

    JobListModel *m_model;
    // Counters kept as jobs change: a job's turn never recounts the list.
    int m_doneCount = 0;
    Job *m_lastDoneJob = nullptr;        // always a listed job, or none
    QHash<const Job *, quint64> m_order; // listed job → its place in the order of adding
    quint64 m_nextOrder = 0;
    // Sources in the list, for add's "not in the list yet": how many jobs have each, and the
    // landing during which it was first listed.
    struct Listed
    {
        int jobs = 0;
        quint64 landing = 0;
    };
    QHash<QByteArray, Listed> m_listedPaths;
    OutputNaming m_naming;

    // What one addExpanded call found: the media files to list, and the files given by name that
    // are refused.
    struct Expansion
    {
        QList<Found> media;
        QList<Refused> refused;
    };
    void refuse(const QList<Refused> &refused);
    QList<QFuture<Expansion>> m_expansions; // addExpanded calls not yet landed, oldest first
    QList<QElapsedTimer> m_expansionClocks;  // since each of those calls
    std::shared_ptr<ReturnPoint> m_point;   // where the walks answer
    // Calls land in their order; a walk still under way after this long (a folder on a volume that
    // does not answer) no longer holds back the calls after it.
    static constexpr int holdBackMs = 1500;
    QTimer m_holdBack;
    QList<Found> m_landing;                    // the files of the call landing now
    qsizetype m_landingAt = 0;
    quint64 m_landingNumber = 0; // counts the landings begun
    QTimer m_landStep;
    static constexpr int landingSliceMs = 20;

    // Jobs taken out in a large removal, let go a slice per turn of the event loop: each is
    // deleted by the event loop once its last holder lets go, and 100,000 deletions in one turn
    // would hold the window.
    QList<std::shared_ptr<Job>> m_releasing;
    QTimer m_releaseStep;
    static constexpr qsizetype releaseSlice = 2000;

    QList<Refused> m_refused; // told by the refusal line now
    QString m_refusal;
    QTimer m_refusalTimer;
};
