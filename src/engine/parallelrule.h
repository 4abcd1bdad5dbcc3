#pragma once

class Preset;

// How many jobs of `preset` a batch runs side by side on a machine with `cores` processor cores
// when the user leaves the choice to the program: as many as the cores hold, given what one job of
// that preset keeps busy (parallelrule.cpp states the figures), at least one and at most
// maxAutoParallelJobs. `cores` below 1 counts as 1.
int autoParallelJobs(const Preset &preset, int cores);

// What one job of `preset` keeps busy, in cores (processor time over wall time of its ffmpeg).
double coresOneJobUses(const Preset &preset);

// The most jobs the automatic choice runs at once: each job also reads its output back, flushes it
// and moves it on the volume threads (one per two cores), and more outputs written at once only
// spread the disk's writes thinner.
constexpr int maxAutoParallelJobs = 4;
