#pragma once

#include "files.h"
#include "heldfile.h"
#include "outputcheck.h"
#include "outputnaming.h"
#include "preset.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class RunPhase;
class TemporaryOutput;

// The end of a run after ffmpeg has exited, on a volume thread: the source is judged by the file
// ffmpeg read (a source that changed meanwhile fails the run, whatever ffmpeg said), then either
// ffmpeg's failure is told, or the hidden output is read back (from its container's index where
// that tells enough, else with ffprobe), given its record
// (OutputRecord: the attribute on the file, before the file's flush), flushed to the disk and
// moved to its name (never over a file that has appeared there since; only the file made), its
// record put in the folder's where the volume keeps no attributes, and the folder flushed after
// it. Every flush is checked: a failed one fails the run with its cause. Whatever does not take
// its name (or took it and could not be flushed) is removed. The hidden file and the held
// source are this step's alone once it is made (the run hands them over): it lets go of them as
// it ends, on its volume thread.
class OutputCommit
{
public:
    struct Request
    {
        QString failure;        // ffmpeg's failure, in the user's words; empty when it exited well
        bool sizeLimit = false; // that failure is the largest file the volume or process may write
        QByteArray source;      // native path
        QString sourceName;
        Preset preset;
        QByteArray outputDirectory;
        OutputCheck::Expectation expected;
        QByteArray destination; // decided before ffmpeg ran
        bool replaces = false;  // it is this source's own earlier output, stamped so
        std::optional<Files::FileStamp> replacedStamp;
        std::shared_ptr<TemporaryOutput> temporary;
        std::shared_ptr<Files::HeldFile> sourceFile;
        std::optional<Files::HeldFile::Stamp> sourceStamp;
        std::optional<QByteArray> sourceKey; // the source's identity, for the output's record
    };

    enum class Ending { Saved, Failed, Cancelled };
    struct Result
    {
        Ending ending = Ending::Failed;
        QString message;        // Failed: why
        QByteArray destination; // Saved: where the output is now
        qint64 size = 0;
        std::optional<Files::FileStamp> file;
    };

    // `naming` is a copy of the window's records, for a name found taken at the move.
    OutputCommit(OutputNaming naming, Request request, const std::shared_ptr<RunPhase> &phase);
    ~OutputCommit();
    OutputCommit(OutputCommit &&) = default;
    OutputCommit &operator=(OutputCommit &&) = delete;

    // Blocks on the volume and on ffprobe: call it on a volume thread. A run cancelled before the
    // move has begun ends Cancelled; once it has begun, the move is not stopped.
    Result run();

    // Test seam: called with the path of each file flushed (the output before it takes its name,
    // then its folder), before the flush.
    static void setFlushObserverForTesting(std::function<void(const QByteArray &)> observer);

    // "не сохранить файл: " and the platform's description of `error`.
    static QString saveFailureText(int error);

private:
    Result end();
    Result failed(const QString &message);
    Result cancelled();
    void letGo();
    // Moves the output to its name, or to the next free one: empty, or why it failed.
    QString moveToName(QByteArray *destination);

    OutputNaming m_naming;
    Request m_request;
    std::shared_ptr<RunPhase> m_phase;
};
