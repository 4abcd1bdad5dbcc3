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

// A failure message as the window shows it: a sentence, its first letter upper case, unless
// the message starts with a program's own name (ffmpeg, ffprobe), which keeps its spelling.
QString failureText(const QString &message);

// Whether closing the window asks first: only while a batch runs, and never when the session
// itself ends the program (there is nobody to answer).
bool asksBeforeClosing(bool batchRunning, bool sessionEnding);

// Fixed texts.
inline const QString nextToSource = QStringLiteral("Рядом с исходником");
inline const QString quitQuestion = QStringLiteral("Идёт конвертация. Остановить и выйти?");
inline const QString quitExplanation =
    QStringLiteral("Файл, который сейчас конвертируется, не будет сохранён; готовые файлы останутся.");
inline const QString quitStay = QStringLiteral("Остаться");
inline const QString quitLeave = QStringLiteral("Остановить и выйти");

} // namespace ViewText
