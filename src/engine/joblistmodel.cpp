/*
 * Keeps the window's jobs as shared pointers in row order, alongside a set of the same raw
 * pointers so that asking whether a job is listed needs no scan. append adds a batch as one row
 * insertion. removeIf takes out each contiguous run of matching rows as one row removal and
 * returns the removed jobs, so the caller decides when they are let go. countChanged follows every
 * change in size.
 */
#include "joblistmodel.h"

JobListModel::JobListModel(QObject *parent) : QAbstractListModel(parent) {}

int JobListModel::rowCount(const QModelIndex &parent) const
{
    // Rows exist only at the top level, so a valid parent has none.
    return parent.isValid() ? 0 : int(m_jobs.size());
}

QVariant JobListModel::data(const QModelIndex &index, int role) const
{
    // checkIndex turns away rows out of range and child indexes, so the at() below stays inside
    // m_jobs.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    Job *job = m_jobs.at(index.row()).get();
    switch (role) {
    case JobRole:
        return QVariant::fromValue(job);
    case Qt::DisplayRole:
        return job->name();
    default:
        return {};
    }
}

QHash<int, QByteArray> JobListModel::roleNames() const
{
    return {{JobRole, QByteArrayLiteral("job")}, {Qt::DisplayRole, QByteArrayLiteral("display")}};
}

Job *JobListModel::at(int row) const
{
    return row >= 0 && row < m_jobs.size() ? m_jobs.at(row).get() : nullptr;
}

bool JobListModel::contains(const Job *job) const
{
    return m_members.contains(job);
}

void JobListModel::append(const QList<std::shared_ptr<Job>> &jobs)
{
    if (jobs.isEmpty())
        return;
    const int first = int(m_jobs.size());
    // The new rows span first to first+n-1: three jobs appended to five rows become rows 5 to 7.
    beginInsertRows({}, first, first + int(jobs.size()) - 1);
    m_jobs.append(jobs);
    for (const auto &job : jobs)
        m_members.insert(job.get());
    endInsertRows();
    emit countChanged();
}

void JobListModel::reserve(qsizetype more)
{
    m_jobs.reserve(m_jobs.size() + more);
    m_members.reserve(m_members.size() + more);
}

QList<std::shared_ptr<Job>> JobListModel::removeIf(const std::function<bool(const Job &)> &predicate)
{
    QList<std::shared_ptr<Job>> removed;
    // From the end, one contiguous run of rows at a time, so the indices before it stay valid.
    int row = int(m_jobs.size()) - 1;
    while (row >= 0) {
        if (!predicate(*m_jobs.at(row))) {
            --row;
            continue;
        }
        int last = row;
        while (row - 1 >= 0 && predicate(*m_jobs.at(row - 1)))
            --row;
        beginRemoveRows({}, row, last);
        // The reserve at least doubles, so many short runs do not reallocate each time: capacity
        // 4, with 3 removed and a run of 3, needs 6 and reserves 8.
        const qsizetype needed = removed.size() + (last - row + 1);
        if (needed > removed.capacity())
            removed.reserve(qMax(needed, 2 * removed.capacity()));
        const bool all = row == 0 && last == m_jobs.size() - 1;
        for (int i = row; i <= last; ++i) {
            removed.append(m_jobs.at(i));
            if (!all)
                m_members.remove(removed.constLast().get());
        }
        if (all) {
            // The whole list goes: its index goes at once, not key by key.
            m_members.clear();
            m_jobs.clear();
        } else {
            m_jobs.remove(row, last - row + 1);
        }
        endRemoveRows();
        // This moves to the row above the run, which already failed the predicate and is tested
        // again.
        --row;
    }
    if (!removed.isEmpty())
        emit countChanged();
    return removed;
}
