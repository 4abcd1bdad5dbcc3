#include "trackchoice.h"

#include <optional>

namespace TrackChoices {

QList<TrackChoice> allCases()
{
    return {TrackChoice::First, TrackChoice::Russian, TrackChoice::English};
}

QString rawValue(TrackChoice choice)
{
    switch (choice) {
    case TrackChoice::First:
        return QStringLiteral("Первая");
    case TrackChoice::Russian:
        return QStringLiteral("Русская");
    case TrackChoice::English:
        return QStringLiteral("Английская");
    }
    return {};
}

qint64 index(TrackChoice choice, const QList<AudioTrack> &tracks)
{
    QString prefix;
    switch (choice) {
    case TrackChoice::First:
        return 0;
    case TrackChoice::Russian:
        prefix = QStringLiteral("rus");
        break;
    case TrackChoice::English:
        prefix = QStringLiteral("eng");
        break;
    }
    // Commentary and tracks for the visually or hearing impaired give way to a main track of the
    // same language; when the language has nothing else, the first of them is still that language.
    std::optional<qint64> flagged;
    for (const AudioTrack &track : tracks) {
        if (!track.language.startsWith(prefix))
            continue;
        if (!track.secondary)
            return track.id;
        if (!flagged)
            flagged = track.id;
    }
    return flagged.value_or(0);
}

} // namespace TrackChoices
