#include "parallelrule.h"

#include "preset.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <cmath>

// What one job keeps busy was measured on an 8-core machine, one ffmpeg at a time with the
// application's own argument lists: processor time (user + system of ffmpeg) over its wall time,
// on a 20 s 1920×1080 30 fps H.264 + AAC source (a long phone recording) and a 3 s 1280×720 one (a
// short phone clip). The machine was shared with other work, so the measuring process was given
// the scheduler's preference (its own group at nice −15) to see what ffmpeg takes when it may.
//
//   preset           20 s 1080p   3 s 720p
//   columbus         2.24         1.37      x264 Baseline 720×480: one frame thread's worth of
//   columbus_avi     1.77         1.22      rows each, plus decoding the source and the filters
//   columbus_mpeg2   1.89         0.97
//   mp4_720          3.19         1.80      x264 medium at 1280 wide
//   mp4_1080         3.88         2.35
//   compact          2.90         1.62
//   mp3              0.93         0.94      sound only: one encoder thread, the picture skipped
//   m4a              0.98         0.91
//
// The longer source's figures are the ones used: a short clip spends part of its time starting and
// ending, when fewer threads run, so counting by it would put more jobs side by side than the cores
// hold while they convert. The rule: as many jobs as whole jobs fit in the cores,
// floor(cores / cores one job uses), at least 1, at most maxAutoParallelJobs. On 8 cores: head-unit
// H.264 3 jobs, the two fallback head-unit presets 4, MP4 720p / 1080p / compact 2, sound only 4.
double coresOneJobUses(const Preset &preset)
{
    static const QHash<QString, double> measured = {
        {QStringLiteral("columbus"), 2.24}, {QStringLiteral("columbus_avi"), 1.77},
        {QStringLiteral("columbus_mpeg2"), 1.89}, {QStringLiteral("mp4_720"), 3.19},
        {QStringLiteral("mp4_1080"), 3.88}, {QStringLiteral("compact"), 2.90},
        {QStringLiteral("mp3"), 0.93}, {QStringLiteral("m4a"), 0.98},
    };
    if (const auto it = measured.constFind(preset.id); it != measured.cend())
        return *it;
    // A preset not measured: taken as the costliest of its kind.
    return preset.hasVideo ? 3.88 : 0.98;
}

int autoParallelJobs(const Preset &preset, int cores)
{
    const double usage = coresOneJobUses(preset);
    const int fit = int(std::floor(std::max(1, cores) / usage));
    return std::clamp(fit, 1, maxAutoParallelJobs);
}
