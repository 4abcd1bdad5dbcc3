#pragma once

// The media value types, made known to QML through this module so that `job.info.resolution`
// and `queue.preset.name` can be read there.

#include "mediainfo.h"
#include "preset.h"

#include <QtQml/qqml.h>

struct MediaInfoForeign
{
    Q_GADGET
    QML_FOREIGN(MediaInfo)
    QML_VALUE_TYPE(mediaInfo)
};

struct PresetForeign
{
    Q_GADGET
    QML_FOREIGN(Preset)
    QML_VALUE_TYPE(preset)
};

struct AudioTrackForeign
{
    Q_GADGET
    QML_FOREIGN(AudioTrack)
    QML_VALUE_TYPE(audioTrack)
};
