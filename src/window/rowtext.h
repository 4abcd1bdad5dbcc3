#pragma once

#include "job.h"
#include "mediainfo.h"
#include "numbers.h"

#include <QLocale>
#include <QString>

// The texts the job rows and the file list show, built from the model's values.
namespace RowText {

using Numbers::interfaceLocale;
using Numbers::byteSize;

// "1920×1080  ·  4:05  ·  H264  ·  → 12.3 MB": the facts known about the source, and the output
// size once the job is done. Empty when nothing is known yet.
QString infoLine(const MediaInfo &info, Job::State state, qint64 outputSize,
                 const QLocale &locale = interfaceLocale());

// The whole per cent of `progress` (0 to 1), truncated and held to 0..100; 0 for a value that is
// not a finite number. The value of a running row's progress bar for assistive tools.
int percent(double progress);

// The job's state in words, for assistive tools: "В очереди", "Конвертируется, 37%",
// "Готово, 12.3 MB", "Ошибка: <message>", "Остановлено".
QString stateText(Job::State state, double progress, qint64 outputSize, const QString &message,
                  const QLocale &locale = interfaceLocale());

// What an assistive tool reads after a row's name: its state, then the facts about the source.
// While the finished output is read back and flushed (`saving`), the state reads as the row shows it.
QString accessibleDescription(const MediaInfo &info, Job::State state, double progress, qint64 outputSize,
                              const QString &message, bool saving = false,
                              const QLocale &locale = interfaceLocale());

// A file name shown on one line: control characters (a line break, a tab) become visible
// marks, so the whole name and its extension stay readable.
QString visibleName(const QString &name);

// "37%  ·  2.47x": the whole percentage (truncated) and the speed as ffmpeg reported it.
QString progressText(double progress, const QString &speed);

// What a running row says while its finished output is checked and flushed to the disk.
QString savingText();

// "1 файл", "3 файла", "5 файлов": the number of jobs in the list, in the number form the
// application's catalogue gives (see Translations).
QString fileCount(qint64 count);

// The share of the progress bar to fill: `progress` held to 0…1, 0 when it is not a number.
double barFraction(double progress);

// The width of the progress bar's fill inside a track `trackWidth` wide: never under 4 points.
double fillWidth(double trackWidth, double progress);

} // namespace RowText
