#pragma once

#include "batchoutcome.h"
#include "batchrunner.h"
#include "job.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What the window tells assistive tools without being asked: a failed job and the end of a
// batch, as one line of text that an alert in the window shows (Qt 6.4 has no announcement of
// its own). `serial` grows with every line, so the same words twice are still told twice.
class LiveStatus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(BatchRunner *runner READ runner WRITE setRunner NOTIFY runnerChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(int serial READ serial NOTIFY textChanged)

public:
    using QObject::QObject;

    BatchRunner *runner() const { return m_runner; }
    void setRunner(BatchRunner *runner);
    QString text() const { return m_text; }
    int serial() const { return m_serial; }

    // The words for a failed job and for a finished batch.
    static QString failureLine(const QString &name, const QString &message);
    static QString batchEndLine(const BatchOutcome &outcome);

signals:
    void runnerChanged();
    void textChanged();

private:
    void tell(const QString &line);

    QPointer<BatchRunner> m_runner;
    QString m_text;
    int m_serial = 0;
};
