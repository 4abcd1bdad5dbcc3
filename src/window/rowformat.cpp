/*
 * A QML singleton that exposes the RowText functions as invokable methods, each forwarding its
 * arguments unchanged. The texts that take a locale get RowText's default, the interface locale.
 */
#include "rowformat.h"

#include "rowtext.h"

QString RowFormat::infoLine(const MediaInfo &info, Job::State state, qint64 outputSize) const
{
    return RowText::infoLine(info, state, outputSize);
}

QString RowFormat::progressText(double progress, const QString &speed) const
{
    return RowText::progressText(progress, speed);
}

int RowFormat::percent(double progress) const
{
    return RowText::percent(progress);
}

QString RowFormat::savingText() const
{
    return RowText::savingText();
}

QString RowFormat::fileCount(qint64 count) const
{
    return RowText::fileCount(count);
}

QString RowFormat::accessibleDescription(const MediaInfo &info, Job::State state, double progress,
                                         qint64 outputSize, const QString &message, bool saving) const
{
    return RowText::accessibleDescription(info, state, progress, outputSize, message, saving);
}

QString RowFormat::visibleName(const QString &name) const
{
    return RowText::visibleName(name);
}

// The fill is in the track's own units and is never below 4.
double RowFormat::fillWidth(double trackWidth, double progress) const
{
    return RowText::fillWidth(trackWidth, progress);
}
