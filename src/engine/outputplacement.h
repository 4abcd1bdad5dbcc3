#pragma once

#include "argumentpath.h"
#include "files.h"
#include "heldfile.h"
#include "outputnaming.h"
#include "preset.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class RunPhase;
class TemporaryOutput;

// Everything a run makes ready on a volume thread before ffmpeg starts: the destination (decided
// on a copy of the window's records of what it has written), its folder, the checks that can fail
// a conversion before its first byte (a name too long for the volume, an output that cannot fit),
// the hidden file ffmpeg writes, and the source held open from now on, so that what ffmpeg read is
// judged by that file whatever happens to the source's name meanwhile.
class OutputPlacement
{
public:
    struct Request
    {
        QByteArray source; // native path
        Preset preset;
        QByteArray outputDirectory; // empty: the default folder beside the source
        // The largest the output can grow, for a preset whose rates are capped.
        std::optional<qint64> estimate;
    };

    // Blocks on the volume: call it on a volume thread. A run cancelled meanwhile (`phase`) gets
    // its hidden file removed at once.
    static OutputPlacement make(const OutputNaming &naming, const Request &request, const RunPhase &phase);

    QString failure; // why the run cannot go on, in the user's words; empty when it can
    OutputNaming::Destination destination;
    std::optional<Files::FileStamp> replacedStamp; // the earlier output replaced, as it was found
    std::shared_ptr<TemporaryOutput> temporary;
    std::shared_ptr<Files::HeldFile> source;
    std::optional<Files::HeldFile::Stamp> sourceStamp;
    std::shared_ptr<Files::ArgumentPath> sourceArgument;
    std::optional<QByteArray> sourceKey; // the source's identity (OutputRecord), when readable
    QByteArray maker;                    // OutputNaming::makerFor the source and preset
};
