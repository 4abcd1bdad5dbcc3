#pragma once

#include <QString>
#include <QUrl>

// The texts of the header, the missing-ffmpeg notice and the settings panel that are built from
// values. The views only show what these give (through ViewTextSingleton); the texts that differ
// between systems are in PlatformTexts.
namespace ViewText {

// "2 из 5": jobs done of all jobs, shown in the header while a batch runs.
QString counter(qint64 done, qint64 total);

// The output folder line: the folder's own name, or "Рядом с исходником" without a folder.
QString folderLine(const QUrl &folder);

// `text` for a wrapping label that may break only between words: no break after a slash
// ("AVI/Xvid" stays whole), by a word joiner (U+2060) after each one.
QString breakBetweenWords(const QString &text);

// Why revealing failed: the output is gone.
QString revealMissingText(const QString &fileName);

// Fixed texts.
inline const QString nextToSource = QStringLiteral("Рядом с исходником");

} // namespace ViewText
