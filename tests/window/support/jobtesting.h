#pragma once

#include "job.h"

// The levers of the row and window tests: a job's fields set directly, as the batch runner, the
// conversion run and the probe set them in the application.
struct JobTesting
{
    static void setState(Job &job, Job::State state, const QString &message = {}) { job.setState(state, message); }
    static void setProgress(Job &job, double progress) { job.setProgress(progress); }
    static void setSpeed(Job &job, const QString &speed) { job.setSpeed(speed); }
    static void setOutputURL(Job &job, const QUrl &url) { job.setOutputURL(url); }
    static void setOutputSize(Job &job, qint64 size) { job.setOutputSize(size); }
    static void setSaving(Job &job, bool saving) { job.setSaving(saving); }
    static void setInfo(Job &job, const MediaInfo &info) { job.setInfo(info); }
    static void setCommandLine(Job &job, const QString &line) { job.setCommandLine(line); }
};
