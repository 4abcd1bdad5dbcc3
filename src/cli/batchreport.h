#pragma once

#include "job.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdio>

// What a batch without a window tells its user, in one of three styles:
//  - Live: on a terminal, one line per running job (name, a bar, percent, speed) redrawn in
//    place, a line per finished job above them, and the summary at the end;
//  - Lines: without a terminal (a log, a pipe), one line per event;
//  - Json: one JSON object per line per event, for scripts.
// The texts of outcomes and causes are the engine's (a job's message); this only lays them out.
class BatchReport : public QObject
{
    Q_OBJECT

public:
    enum class Style { Live, Lines, Json };

    // How a batch ended.
    struct Summary
    {
        int total = 0; // the jobs listed
        int done = 0;
        int failed = 0;
        int cancelled = 0;
        bool interrupted = false;
        int status = 0; // the exit status
        struct Failure
        {
            QString name;
            QString cause;
        };
        QList<Failure> failures;
        int notStarted() const { return total - done - failed - cancelled; }
    };

    BatchReport(Style style, FILE *out = stdout, FILE *err = stderr, QObject *parent = nullptr);
    ~BatchReport() override;

    Style style() const { return m_style; }

    void warning(const QString &text);
    void stopping();
    void started(Job *job);
    void progressed(Job *job);
    void finished(Job *job, Job::State outcome);
    void summary(const Summary &summary);

    // «Готово: 18 из 20, ошибок: 2» (with the stopped and not started ones when there are any).
    static QString summaryLine(const Summary &summary);
    // «[██████░░░░]» `width` cells inside the brackets.
    static QString bar(double progress, int width);
    // One running job's live line, at most `width` characters.
    static QString liveLine(const QString &name, double progress, const QString &speed, bool saving,
                            int width);
    // The whole percent, truncated, within 0…100.
    static int percent(double progress);

private:
    void json(const QString &event, QJsonObject object);
    void line(const QString &text, FILE *to = nullptr);
    void draw();
    void clearBlock();
    int width() const;

    const Style m_style;
    FILE *m_out;
    FILE *m_err;
    // Live: the running jobs in the order they started, and how many lines of them are drawn.
    QList<QPointer<Job>> m_running;
    int m_drawn = 0;
    QTimer m_redraw;
    // Lines and Json: the last progress told per job (in tens of percent for Lines).
    QHash<const Job *, int> m_told;
};
