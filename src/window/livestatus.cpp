/*
 * Follows one BatchRunner and turns its failed jobs and finished batches into a single line for
 * assistive tools. Both signals go through tell, which replaces the text, increases `serial` and
 * emits textChanged.
 */
#include "livestatus.h"

#include "viewtext.h"

#include <QStringList>

void LiveStatus::setRunner(BatchRunner *runner)
{
    if (m_runner == runner)
        return;
    // Drops every connection from the old runner to this object, so only the new runner is
    // reported.
    if (m_runner)
        m_runner->disconnect(this);
    m_runner = runner;
    if (m_runner) {
        connect(m_runner, &BatchRunner::jobFinished, this, [this](Job *job, Job::State outcome) {
            if (job && outcome == Job::State::Failed)
                tell(failureLine(job->name(), job->message()));
        });
        connect(m_runner, &BatchRunner::batchFinished, this,
                [this](const BatchOutcome &outcome) { tell(batchEndLine(outcome)); });
    }
    emit runnerChanged();
}

QString LiveStatus::failureLine(const QString &name, const QString &message)
{
    const QString why = ViewText::failureText(message);
    // An empty reason leaves only the job's name after the prefix.
    return why.isEmpty() ? QStringLiteral("Ошибка: %1").arg(name) : QStringLiteral("Ошибка: %1. %2").arg(name, why);
}

QString LiveStatus::batchEndLine(const BatchOutcome &outcome)
{
    QString summary;
    // Cancellation wins over failures: done 3 of 5, 1 failed and 1 cancelled gives the stopped
    // summary followed by all three counts.
    if (outcome.cancelled > 0)
        summary = QStringLiteral("Конвертация остановлена");
    else if (outcome.failed > 0)
        summary = QStringLiteral("Конвертация завершена с ошибками");
    else
        summary = QStringLiteral("Конвертация завершена");
    QStringList counts{QStringLiteral("готово %1 из %2").arg(outcome.done).arg(outcome.total)};
    if (outcome.failed > 0)
        counts << QStringLiteral("ошибок %1").arg(outcome.failed);
    if (outcome.cancelled > 0)
        counts << QStringLiteral("отменено %1").arg(outcome.cancelled);
    return summary + QStringLiteral(": ") + counts.join(QStringLiteral(", "));
}

void LiveStatus::tell(const QString &line)
{
    m_text = line;
    // Increases even when the line repeats, so QML sees a change for identical words.
    ++m_serial;
    emit textChanged();
}
