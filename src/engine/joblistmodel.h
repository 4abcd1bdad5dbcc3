#pragma once

#include "job.h"

#include <QAbstractListModel>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

// The window's ordered list of jobs. One role, "job", hands QML the Job itself (owned by C++).
// Rows keep their identity: adding inserts rows, removing removes rows; the model is never reset.
class JobListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The job list belongs to a conversion queue")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { JobRole = Qt::UserRole + 1 };

    explicit JobListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE Job *at(int row) const;

    const QList<std::shared_ptr<Job>> &jobs() const { return m_jobs; }
    bool contains(const Job *job) const;

    // Appends `jobs` as one change.
    void append(const QList<std::shared_ptr<Job>> &jobs);
    // Room for `more` jobs, so that a long landing grows the list and its index while small.
    void reserve(qsizetype more);
    // Removes every job for which `predicate` holds; the others keep their order. Returns the
    // jobs removed.
    QList<std::shared_ptr<Job>> removeIf(const std::function<bool(const Job &)> &predicate);

signals:
    void countChanged();

private:
    QList<std::shared_ptr<Job>> m_jobs;
    QSet<const Job *> m_members; // the same jobs, for asking whether one is listed
};
