/*
 * Hashes the same four fields that operator== compares.
 */
#include "audiotrack.h"

#include <QHash>

size_t qHash(const AudioTrack &track, size_t seed)
{
    return qHashMulti(seed, track.id, track.language, track.title, track.channels);
}
