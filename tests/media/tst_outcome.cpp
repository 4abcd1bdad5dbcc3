// What ffmpeg's error lines say about a conversion that exited (the table of read and write
// failures, with lines as ffmpeg 5.1 prints them), and how large a rate-capped output can grow.

#include "ffmpegerrors.h"
#include "outputestimate.h"

#include <QTest>

using FfmpegErrors::Cause;

// Runs two table-driven checks: errorLines gives FfmpegErrors::find one ffmpeg line and the
// temporary output path, then compares the Cause it reports, or -1 for none; estimate compares
// OutputEstimate::maxOutputBytes per preset, duration and sound flag. Each _data slot fills named
// rows that QTest feeds through QFETCH to the slot of the same name. The rows use the same output
// path as the find call, so an I/O message naming that path counts as a write failure and one
// naming another path as a read failure.
class OutcomeTest : public QObject
{
    Q_OBJECT

private slots:
    // Full volume and quota errors map to NoSpace, File too large to SizeLimit, other errors on
    // the output to WriteFailed, source and demux errors to ReadFailed, and signs of a truncated
    // source to SourceEnds.
    void errorLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("cause"); // -1: no finding
        // Same path as the one errorLines passes to find; the two I/O error rows differ only in
        // which path they name.
        const QString out = "/m/Tarnel Converted/.tarnel-ab12cd.mp4";
        QTest::newRow("trailer, full volume")
            << "Error writing trailer of " + out + ": No space left on device" << int(Cause::NoSpace);
        QTest::newRow("closing, full volume")
            << "Error closing file " + out + ": No space left on device" << int(Cause::NoSpace);
        QTest::newRow("muxer, full volume")
            << "av_interleaved_write_frame(): No space left on device" << int(Cause::NoSpace);
        QTest::newRow("quota") << "Error writing trailer of " + out + ": Disk quota exceeded"
                               << int(Cause::NoSpace);
        QTest::newRow("size limit") << "av_interleaved_write_frame(): File too large"
                                    << int(Cause::SizeLimit);
        QTest::newRow("trailer, other error")
            << "Error writing trailer of " + out + ": Invalid argument" << int(Cause::WriteFailed);
        QTest::newRow("closing, I/O error on the output")
            << "Error closing file " + out + ": Input/output error" << int(Cause::WriteFailed);
        QTest::newRow("I/O error naming the output")
            << out + ": Input/output error" << int(Cause::WriteFailed);
        QTest::newRow("I/O error reading the source")
            << "/m/Film.mkv: Input/output error" << int(Cause::ReadFailed);
        QTest::newRow("short I/O error form")
            << "[matroska,webm @ 0x55d0c085b240] I/O error" << int(Cause::ReadFailed);
        QTest::newRow("read error") << "[mpegts @ 0x5581] Read error" << int(Cause::ReadFailed);
        QTest::newRow("demuxing error")
            << "Error during demuxing: Input/output error" << int(Cause::ReadFailed);
        QTest::newRow("MP4 source cut short")
            << "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55ca58c1b200] stream 0, offset 0x7a6c5: partial file"
            << int(Cause::SourceEnds);
        QTest::newRow("MKV source cut short")
            << "[matroska,webm @ 0x5645a6b4e200] File ended prematurely" << int(Cause::SourceEnds);
        QTest::newRow("premature end") << "[mpeg @ 0x55] Premature end of stream" << int(Cause::SourceEnds);
        QTest::newRow("truncated packet")
            << "[matroska,webm @ 0x55] Truncating packet of size 4096 to 1201" << int(Cause::SourceEnds);
        QTest::newRow("decoder noise")
            << "[aac @ 0x55ca58c22640] Input buffer exhausted before END element found" << -1;
        QTest::newRow("unrelated") << "Stream map '0:a:3' matches no streams." << -1;
    }
    void errorLines()
    {
        QFETCH(QString, line);
        QFETCH(int, cause);
        const std::optional<FfmpegErrors::Finding> found =
            FfmpegErrors::find(line, "/m/Tarnel Converted/.tarnel-ab12cd.mp4");
        // Folding an absent finding to -1 lets one comparison serve every row.
        QCOMPARE(found ? int(found->cause) : -1, cause);
        if (found) {
            // A finding keeps its line unchanged, and fails() is false only for SourceEnds among
            // the causes in this table.
            QCOMPARE(found->line, line);
            QCOMPARE(FfmpegErrors::fails(found->cause), found->cause != Cause::SourceEnds);
        }
    }

    void estimate_data()
    {
        QTest::addColumn<QString>("presetId");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("withAudio");
        QTest::addColumn<qint64>("bytes"); // -1: no estimate
        // (video + audio bits per second) × seconds / 8 × 1.05 + 1 MiB
        QTest::newRow("head unit, an hour") << "columbus" << 3600.0 << true << qint64(926100000 + 1048576);
        QTest::newRow("head unit, no sound") << "columbus" << 3600.0 << false << qint64(850500000 + 1048576);
        QTest::newRow("MPEG-2, fixed rate")
            << "columbus_mpeg2" << 100.0 << true << qint64(28770000 + 1048576);
        QTest::newRow("compact, capped") << "compact" << 100.0 << true << qint64(17430000 + 1048576);
        QTest::newRow("MP3") << "mp3" << 100.0 << true << qint64(4200000 + 1048576);
        QTest::newRow("M4A") << "m4a" << 100.0 << true << qint64(3360000 + 1048576);
        // A fixed quantiser, CRF and a zero duration are all expected to give no estimate.
        QTest::newRow("AVI: a fixed quantiser") << "columbus_avi" << 100.0 << true << qint64(-1);
        QTest::newRow("MP4 720p: CRF") << "mp4_720" << 100.0 << true << qint64(-1);
        QTest::newRow("MP4 1080p: CRF") << "mp4_1080" << 100.0 << true << qint64(-1);
        QTest::newRow("unknown duration") << "columbus" << 0.0 << true << qint64(-1);
    }
    void estimate()
    {
        QFETCH(QString, presetId);
        QFETCH(double, seconds);
        QFETCH(bool, withAudio);
        QFETCH(qint64, bytes);
        const std::optional<qint64> e =
            OutputEstimate::maxOutputBytes(Presets::byId(presetId), seconds, withAudio);
        // value_or(-1) turns a missing estimate into the -1 the rows use.
        QCOMPARE(e.value_or(-1), bytes);
    }
};

QTEST_GUILESS_MAIN(OutcomeTest)
#include "tst_outcome.moc"
