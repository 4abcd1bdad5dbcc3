#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

class Job;
class QQuickItem;

// Stand-in ffprobe and ffmpeg, a folder of source files for them, and the levers the window
// tests pull: job states set directly, and drags sent to a window as the platform would.
//
// The stand-in tools read sidecar files next to a source `F`:
//   F.hold  — ffprobe waits while it exists (so a job can be seen before its probe answers);
//   F.json  — ffprobe prints it instead of the default answer (1920×1080, 4:05, h264);
//   F.slow  — ffmpeg reports its progress over 15 seconds before it finishes;
//   F.hang  — ffmpeg reports no progress and runs until it is stopped;
//   F.fail  — ffmpeg prints its contents as the error line and exits 1.
// Otherwise ffmpeg reports some progress, writes a small output and exits 0.
class Fixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString sourcesPath READ sourcesPath CONSTANT)

public:
    explicit Fixture(QObject *parent = nullptr);

    // Points the tool locator at the stand-in tools (and at no login shell).
    void installTools();
    // With false, the locator searches an empty folder (ffmpeg "not installed"); true restores.
    Q_INVOKABLE void setToolsPresent(bool present);
    // With true, the locator finds the real ffmpeg and ffprobe of the system (/usr/bin); false
    // goes back to the stand-ins.
    Q_INVOKABLE void useRealTools(bool real);
    // The clipboard's text.
    Q_INVOKABLE QString clipboardText() const;
    Q_INVOKABLE void setClipboardText(const QString &text) const;

    QString sourcesPath() const { return m_sources.path(); }

    // Creates the file `relativePath` (folders included) under the sources folder.
    Q_INVOKABLE QUrl makeFile(const QString &relativePath, const QByteArray &contents = "x");
    // Removes a file (an output the test takes away); true when it was there.
    Q_INVOKABLE bool removeFile(const QUrl &file);
    Q_INVOKABLE QUrl folder(const QString &relativePath) const;
    Q_INVOKABLE void sidecar(const QUrl &source, const QString &suffix, const QByteArray &contents = {});
    Q_INVOKABLE void removeSidecar(const QUrl &source, const QString &suffix);

    Q_INVOKABLE void setState(Job *job, int state, const QString &message = {});
    Q_INVOKABLE void setProgress(Job *job, double progress);
    Q_INVOKABLE void setSpeed(Job *job, const QString &speed);
    Q_INVOKABLE void setOutputSize(Job *job, qint64 size);
    Q_INVOKABLE void setInfo(Job *job, qint64 width, qint64 height, double duration, const QString &codec);

    // A drag entering / moving over / leaving / dropped on the window of `item`, at `x`, `y` in
    // the item's coordinates, carrying `urls` and/or `text`. Return whether the window took it.
    Q_INVOKABLE bool dragEnter(QQuickItem *item, qreal x, qreal y, const QList<QUrl> &urls, const QString &text = {});
    Q_INVOKABLE bool dragMove(QQuickItem *item, qreal x, qreal y, const QList<QUrl> &urls, const QString &text = {});
    Q_INVOKABLE void dragLeave(QQuickItem *item);
    Q_INVOKABLE bool drop(QQuickItem *item, qreal x, qreal y, const QList<QUrl> &urls, const QString &text = {});

private:
    QTemporaryDir m_tools;
    QTemporaryDir m_noTools;
    QTemporaryDir m_sources;
};
