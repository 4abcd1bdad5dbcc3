#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "mediainfo.h"

// Which audio stream of a source the output keeps.
namespace TrackChoiceNS {
Q_NAMESPACE
QML_NAMED_ELEMENT(TrackChoice)

enum class TrackChoice { First, Russian, English };
Q_ENUM_NS(TrackChoice)

} // namespace TrackChoiceNS

using TrackChoice = TrackChoiceNS::TrackChoice;

namespace TrackChoices {

// The three choices in the order shown on screen.
QList<TrackChoice> allCases();

// "Первая", "Русская", "Английская": the text shown for a choice, also its identity.
QString rawValue(TrackChoice choice);

// The audio stream number to map for `tracks`: the id of the first track whose language begins
// with "rus" / "eng" (case-sensitive) and that is not flagged as commentary or for the visually or
// hearing impaired; the first flagged one when the language has only those; otherwise 0. `First`
// is always 0.
qint64 index(TrackChoice choice, const QList<AudioTrack> &tracks);

} // namespace TrackChoices
