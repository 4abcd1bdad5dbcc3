#include "trackchoice.h"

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
    for (const AudioTrack &track : tracks) {
        if (track.language.startsWith(prefix))
            return track.id;
    }
    return 0;
}

} // namespace TrackChoices
