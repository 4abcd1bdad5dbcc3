#include "outputplacement.h"

#include "conversionrun.h"
#include "nativeurl.h"
#include "numbers.h"
#include "outputrecord.h"
#include "runphase.h"
#include "temporaryoutput.h"

#include <QFile>

#include <cerrno>

OutputPlacement OutputPlacement::make(const OutputNaming &naming, const Request &request,
                                      const RunPhase &phase)
{
    OutputPlacement p;
    // The source is held from now on: its identity, what ffmpeg reads and what is judged at the
    // end are of one file, whatever happens to its name.
    p.source = std::make_shared<Files::HeldFile>();
    if (p.source->open(request.source)) {
        p.sourceStamp = p.source->stamp();
        const std::optional<QByteArray> fingerprint = p.source->fingerprint();
        if (p.sourceStamp && fingerprint)
            p.sourceKey = OutputRecord::sourceKey(p.sourceStamp->size, p.sourceStamp->modifiedNs, *fingerprint);
    }
    p.maker = p.sourceKey ? OutputNaming::makerFor(*p.sourceKey, request.preset.id)
                          : naming.makerOf(request.source, request.preset.id);
    p.destination = naming.decide(request.source, request.preset.id, request.preset.ext,
                                  request.outputDirectory, {}, p.sourceKey);
    if (p.destination.replaces)
        p.replacedStamp = Files::stamp(p.destination.path);
    const QByteArray folder = NativeUrl::folder(p.destination.path);
    QString error;
    if (!Files::createDirectories(folder, &error)) {
        p.failure = QStringLiteral("не создать папку: ") + error;
        return p;
    }
    const QString outputName = QFile::decodeName(NativeUrl::fileName(p.destination.path));
    const QString writeFailure = QStringLiteral("не записать файл «") + outputName + QStringLiteral("»: ");
    if (NativeUrl::fileName(p.destination.path).size() > Files::maxNameLength(folder)) {
        p.failure = writeFailure + Files::errorText(ENAMETOOLONG);
        return p;
    }
    // Before the first byte: an output whose rates are capped cannot grow past its estimate, and
    // one that could not fit fails now rather than after an hour of work.
    const Files::VolumeInfo volume = Files::volumeInfo(folder);
    // A volume that takes nothing says so, before any question of room.
    if (volume.readOnly) {
        p.failure = writeFailure + Files::errorText(EROFS);
        return p;
    }
    if (request.estimate) {
        if (volume.isFat && *request.estimate > Files::fatMaxFileBytes) {
            p.failure = ConversionRun::fatLimitText(outputName) + QStringLiteral(" (ожидается до ") +
                        Numbers::byteSize(*request.estimate) + QLatin1Char(')');
            return p;
        }
        if (volume.freeBytes >= 0 && *request.estimate > volume.freeBytes) {
            p.failure = ConversionRun::noRoomText(*request.estimate, volume.freeBytes);
            return p;
        }
    }
    // Only a complete output takes the destination's name.
    auto temporary = std::make_shared<TemporaryOutput>();
    if (const int made = temporary->create(folder, request.preset.ext); made != 0) {
        p.failure = writeFailure + Files::errorText(made);
        return p;
    }
    p.temporary = temporary;
    p.sourceArgument = std::make_shared<Files::ArgumentPath>(request.source);
    if (phase.isCancelled())
        p.temporary->discard();
    return p;
}
