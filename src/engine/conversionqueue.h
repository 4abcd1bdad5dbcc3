#pragma once

// The engine of one window, made of four units that each own one thing:
//
//   JobList            the jobs, in order: adding (folders walked in the background), removing
//                      (one rule, canRemove, for C++ and the views), count, doneCount,
//                      lastDoneJob, and the listed sources output naming protects.
//                      Changed by: the views and the desktop session (add, addExpanded, remove,
//                      clearFinished).
//   ConversionSettings preset, audio track choice, output folder.
//                      Changed by: the settings views and the output panel.
//   BatchRunner        isRunning, the log, the batch's walk and its one ConversionRun.
//                      Changed by: start and stop (views, shortcuts). The only writer of a job's
//                      state (with its run, which writes progress, speed and the run's details,
//                      and the job's own probe, which writes its info).
//   ToolStatus         whether ffmpeg is found. Searched at start-up, on the window becoming
//                      active, on the notice's «Проверить снова» and at the start of a batch;
//                      nothing else searches.
//
// Events: BatchRunner → batchStarted(jobs), jobStarted(job), jobFinished(job, outcome),
// jobLeft(job), batchFinished(counts). The desktop session follows a batch by them (sleep
// inhibitor, dock progress, the notice at the end); the list keeps its counts from the jobs'
// own state changes; the views bind to the units' properties.
//
// ConversionQueue only makes the four and joins them; the application creates one per window
// and hands it to the window's QML (the batch mode, src/cli, makes one and drives it without a
// window). Everything lives on the main thread.

#include "batchrunner.h"
#include "conversionsettings.h"
#include "joblist.h"
#include "toolstatus.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class ConversionQueue : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(JobList *list READ list CONSTANT)
    Q_PROPERTY(ConversionSettings *settings READ settings CONSTANT)
    Q_PROPERTY(BatchRunner *runner READ runner CONSTANT)
    Q_PROPERTY(ToolStatus *tools READ tools CONSTANT)

public:
    explicit ConversionQueue(QObject *parent = nullptr);
    ~ConversionQueue() override;

    JobList *list() const { return m_list.get(); }
    ConversionSettings *settings() const { return m_settings.get(); }
    BatchRunner *runner() const { return m_runner.get(); }
    ToolStatus *tools() const { return m_tools.get(); }

private:
    // Gone in the reverse order: the runner (and its run, which uses the list's naming) first.
    const std::unique_ptr<JobList> m_list;
    const std::unique_ptr<ConversionSettings> m_settings;
    const std::unique_ptr<ToolStatus> m_tools;
    const std::unique_ptr<BatchRunner> m_runner;
};
