#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class ReturnPoint;

// Whether ffmpeg can be found. Searched only when asked: once when made (the window's start),
// then on `recheck` — the window becoming active, the notice's «Проверить снова», the start of a
// batch. Nothing else starts a search: the search may run the user's login shell.
class ToolStatus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The tool status belongs to a conversion queue")
    Q_PROPERTY(bool ffmpegAvailable READ ffmpegAvailable NOTIFY ffmpegAvailableChanged)
    Q_PROPERTY(bool searching READ isSearching NOTIFY searchingChanged)

public:
    // Looks in the fixed folders at once (no shell: quick enough for the main thread) and, when
    // ffmpeg is not there, searches everywhere in the background.
    explicit ToolStatus(QObject *parent = nullptr);
    // A search still under way goes on in the background; its answer is dropped.
    ~ToolStatus() override;

    bool ffmpegAvailable() const { return m_ffmpegAvailable; }
    bool isSearching() const { return m_searching; }

    // Searches again in the background. One search at a time: a request while one runs is
    // answered by one more search after it.
    Q_INVOKABLE void recheck();

signals:
    void ffmpegAvailableChanged();
    void searchingChanged();
    // A search has begun (each search once).
    void searchStarted();

private:
    void search();
    void setFfmpegAvailable(bool available);
    void setSearching(bool searching);

    bool m_ffmpegAvailable = false;
    bool m_searching = false;
    bool m_searchAgain = false;
    std::shared_ptr<ReturnPoint> m_point; // where the search answers
};
