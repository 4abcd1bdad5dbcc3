// One conversion run against a stand-in ffmpeg: the command line, progress and speed reports,
// error text, every way a run can fail, and stopping a program that will not stop.

#include "enginetesting.h"
#include "errortail.h"
#include "transcodeplan.h"

#include <QRegularExpression>
#include <QtTest>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>

using namespace EngineTesting;

// Waits are generous: the machine may be busy with other work, and ffprobe and ffmpeg start slowly then.
static constexpr int slowMachineMs = 30000;

class RunTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ToolFolder> m_tools;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_audio; // 2 s of picture and sound, audio tracks eng then rus

    // Writes a file whose bytes are not media under the temporary folder and returns its path. A
    // source like this has no known duration, and the jobs in the tests below fail or finish only
    // as the scripted ffmpeg decides.
    QString junk(const QString &name)
    {
        const QString path = m_dir->filePath(name);
        writeFile(path, "not really media");
        return path;
    }

private slots:
    // Builds one real 2 s source with the real ffmpeg from lavfi generators: a 160×120 picture and
    // two sine tones, mapped as audio tracks tagged eng and rus, so track choice and the picture
    // filter can be checked against a known layout.
    void initTestCase()
    {
        m_tools = std::make_unique<ToolFolder>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_audio = m_dir->filePath("Film.mkv");
        QVERIFY(ffmpeg({"-f",
                        "lavfi",
                        "-i",
                        "testsrc2=size=160x120:rate=25:duration=2",
                        "-f",
                        "lavfi",
                        "-i",
                        "sine=frequency=300:duration=2",
                        "-f",
                        "lavfi",
                        "-i",
                        "sine=frequency=600:duration=2",
                        "-map",
                        "0:v",
                        "-map",
                        "1:a",
                        "-map",
                        "2:a",
                        "-c:v",
                        "libx264",
                        "-preset",
                        "ultrafast",
                        "-c:a",
                        "flac",
                        "-metadata:s:a:0",
                        "language=eng",
                        "-metadata:s:a:1",
                        "language=rus",
                        m_audio}));
    }
    // Each test starts from a script that exits 0, no record of earlier calls and no output
    // folder, so files left by one test cannot satisfy the checks of the next.
    void init()
    {
        m_tools->setScript("exit 0");
        QFile::remove(m_tools->path("calls"));
        QDir(m_dir->filePath("Tarnel Converted")).removeRecursively();
    }
    void cleanupTestCase() { m_tools.reset(); }

    void errorTail()
    {
        ErrorTail tail;
        QVERIFY(tail.lines().isEmpty());
        QStringList all;
        for (int i = 1; i <= 15; ++i) {
            tail.add(QStringLiteral("line %1").arg(i));
            all.append(QStringLiteral("line %1").arg(i));
        }
        QCOMPARE(tail.lines(), all.mid(3));
        QCOMPARE(tail.lines().constLast(), QStringLiteral("line 15"));
    }

    // Russian picks the second audio track (0:a:1), because the source stores eng first and rus
    // second. An audio-only preset drops the picture with -vn. English and First both land on
    // 0:a:0 for this source.
    void argumentList_data()
    {
        QTest::addColumn<QString>("presetId");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("maps");
        QTest::newRow("audio preset, russian")
            << "mp3" << int(TrackChoice::Russian) << QStringList{"-map", "0:a:1", "-vn"};
        QTest::newRow("video preset, first")
            << "columbus" << int(TrackChoice::First) << QStringList{"-map", "0:v:0", "-map", "0:a:0"};
        QTest::newRow("video preset, english")
            << "compact" << int(TrackChoice::English) << QStringList{"-map", "0:v:0", "-map", "0:a:0"};
    }
    // The arguments ffmpeg receives, one per line, exactly.
    void argumentList()
    {
        QFETCH(QString, presetId);
        QFETCH(int, choice);
        QFETCH(QStringList, maps);
        // The script writes each argument it receives on its own line to a file, then ends
        // normally, so the exact command line can be read back after the run.
        m_tools->setScript("for a; do printf '%s\\n' \"$a\"; done > '" +
                           QFile::encodeName(m_tools->path("arguments")) + "'\nput x");
        ConversionQueue queue;
        queue.settings()->setPresetId(presetId);
        queue.settings()->setTrackChoice(TrackChoice(choice));
        queue.list()->add({url(m_audio)});
        QVERIFY(waitForProbes(queue));
        QVERIFY(runBatch(queue));
        const Preset preset = Presets::byId(presetId);
        const QString destination = m_dir->filePath("Tarnel Converted/Film." + preset.ext);
        QCOMPARE(queue.list()->jobList().at(0)->state(), Job::State::Done);
        QCOMPARE(queue.list()->jobList().at(0)->outputURL(), url(destination));

        // Splitting at every line feed leaves one empty element after the final feed. After it is
        // dropped, the last argument is the path ffmpeg was told to write.
        QStringList received = QString::fromUtf8(readFile(m_tools->path("arguments"))).split('\n');
        received.removeLast(); // after the last line feed
        const QString output = received.takeLast();
        // The expected order is fixed: overwrite and quiet flags, the input, the track maps, no
        // subtitles, data or chapters, the preset's own arguments, then progress reports sent to
        // stderr.
        QStringList expected = QStringList{"-y", "-hide_banner", "-loglevel", "error", "-i", m_audio} + maps +
                               QStringList{"-sn", "-dn", "-map_chapters", "-1"} + preset.args() +
                               QStringList{"-progress", "pipe:2", "-nostats"};
        // The source is 160×120: the picture filter is the one for its size (a box preset keeps it).
        if (preset.hasVideo)
            expected[expected.indexOf("-vf") + 1] =
                TranscodePlan::videoFilter(preset, queue.list()->jobList().at(0)->info());
        QCOMPARE(received, expected);
        // ffmpeg writes a hidden file of a short name that keeps the destination's extension, in a
        // private folder it reaches through a descriptor it was handed (no name anyone can swap).
        const QFileInfo written(output);
        // The folder part must be a descriptor path, never the destination folder's own name, so
        // the file is reached only through the descriptor the runner passed on.
        QVERIFY2(QRegularExpression("^/proc/self/fd/[0-9]+$").match(written.path()).hasMatch(),
                 qPrintable(output));
        QVERIFY2(QRegularExpression("^\\.tarnel-[0-9a-z]{6}\\." + preset.ext + "$")
                     .match(written.fileName())
                     .hasMatch(),
                 qPrintable(written.fileName()));
        // Building the arguments directly, with the track index the choice maps to, must give the
        // same list the run passed, with the output path appended.
        QCOMPARE(ffmpegArguments(m_audio, output, preset, choice == int(TrackChoice::Russian) ? 1 : 0,
                                 queue.list()->jobList().at(0)->info()),
                 expected + QStringList{output});
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("message");

        // Fifteen error lines are more than the tail keeps, so the message must still be the
        // newest line, not the first one.
        QByteArray fifteen;
        for (int i = 1; i <= 15; ++i)
            fifteen += "echo 'error line " + QByteArray::number(i) + "' >&2\n";
        QTest::newRow("fifteen error lines")
            << fifteen + "exit 1" << int(Job::State::Failed) << "error line 15";
        // Lines in the key=value report format are not error text. With nothing else said, the
        // message falls back to the exit status.
        QTest::newRow("report lines only") << QByteArray("printf 'frame=1\\nprogress=end\\n' >&2; exit 1")
                                           << int(Job::State::Failed) << "код 1";
        QTest::newRow("silent status 3") << QByteArray("exit 3") << int(Job::State::Failed) << "код 3";
        // The first half arrives without a line feed and the rest comes 0.3 s later. The message
        // proves both reads are joined before the text is cut into lines.
        QTest::newRow("line split across reads")
            << QByteArray("printf 'Error part one ' >&2; sleep 0.3; printf 'and two\\nfps=1\\n' >&2; exit 1")
            << int(Job::State::Failed) << "Error part one and two";
        // Text still buffered without a closing line feed when the program exits is taken as the
        // last line.
        QTest::newRow("last line without line feed") << QByteArray("printf 'older\\nfinal words' >&2; exit 1")
                                                     << int(Job::State::Failed) << "final words";
        // A line holding = is not mistaken for a progress report, while the progress=end line
        // after it is, so the filter error stays the message.
        QTest::newRow("error text holding =")
            << QByteArray("echo \"Error initializing filter 'scale' with args 'w=abc:h=10'\" >&2; echo "
                          "'progress=end' >&2; exit 1")
            << int(Job::State::Failed) << "Error initializing filter 'scale' with args 'w=abc:h=10'";
        // A zero exit status alone is not success: a missing or zero-length output fails the job
        // with the same message.
        QTest::newRow("status 0 without a file")
            << QByteArray("exit 0") << int(Job::State::Failed) << "ffmpeg не создал файл";
        QTest::newRow("status 0 with an empty file")
            << QByteArray(": > \"$out\"; exit 0") << int(Job::State::Failed) << "ffmpeg не создал файл";
        // Error text followed by a normal exit and a written output still counts as done, with an
        // empty message.
        QTest::newRow("status 0 after error text")
            << QByteArray("echo oops >&2; put x") << int(Job::State::Done) << "";
    }
    void failures()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, state);
        QFETCH(QString, message);
        m_tools->setScript(script);
        ConversionQueue queue;
        queue.list()->add({url(junk("a.mkv"))});
        QVERIFY(runBatch(queue));
        const Job *job = queue.list()->jobList().at(0).get();
        QCOMPARE(int(job->state()), state);
        QCOMPARE(job->message(), message);
        // The destination is decided before the run, in the default folder next to the source with
        // the default extension, so it is kept even when the job fails.
        QCOMPARE(job->outputURL(), url(m_dir->filePath("Tarnel Converted/a.mp4")));
        if (job->state() == Job::State::Failed) {
            QCOMPARE(queue.runner()->log(), QStringList{"✗ a.mkv: " + message});
            // On failure the runner leaves no partial file behind and reports a size of zero.
            QCOMPARE(entries(m_dir->filePath("Tarnel Converted")), QStringList());
            QCOMPARE(job->outputSize(), 0);
        } else {
            QCOMPARE(queue.runner()->log(), QStringList{"✓ a.mkv → a.mp4"});
            QCOMPARE(entries(m_dir->filePath("Tarnel Converted")), QStringList{"a.mp4"});
        }
    }

    void progressAndSpeed_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<bool>("knownDuration");
        QTest::newRow("C") << QByteArray("C") << true;
        QTest::newRow("ru_RU") << QByteArray("ru_RU.UTF-8") << true;
        QTest::newRow("unknown duration") << QByteArray("C") << false;
    }
    void progressAndSpeed()
    {
        QFETCH(QByteArray, locale);
        QFETCH(bool, knownDuration);
        // The current C locale is saved so it can be put back. The ru_RU row checks that numbers
        // are read with a dot even when the locale uses a comma.
        const QByteArray saved = std::setlocale(LC_ALL, nullptr);
        QVERIFY(std::setlocale(LC_ALL, locale.constData()));
        // Worked against the 2 s source: 1000000 gives 0.5 and 1500000.5 gives 0.75000025. 3000000
        // is past the end and is capped at 1.0. The N/A, space-led and comma values add no
        // progress entry.
        m_tools->setScript("printf 'out_time_ms=1000000\\nspeed=  1.5x\\nout_time_ms=N/A\\n' >&2\n"
                           "printf 'out_time_ms=1500000.5\\nout_time_ms= 1\\nout_time_ms=1,5\\n' >&2\n"
                           "printf 'out_time_ms=3000000\\nspeed=N/A\\n' >&2; exit 1");
        ConversionQueue queue;
        // The unknown-duration row uses a file with no known length, so the same reports must give
        // no progress at all while speeds still arrive.
        queue.list()->add({url(knownDuration ? m_audio : junk("b.mkv"))});
        if (knownDuration)
            QVERIFY(waitForProbes(queue));
        Job *job = queue.list()->jobList().at(0).get();
        QList<double> progress;
        QStringList speeds;
        connect(job, &Job::progressChanged, this, [&] { progress.append(job->progress()); });
        connect(job, &Job::speedChanged, this, [&] { speeds.append(job->speed()); });
        QVERIFY(runBatch(queue));
        // The locale is put back right after the run, before the comparisons.
        std::setlocale(LC_ALL, saved.constData());
        QCOMPARE(job->state(), Job::State::Failed);
        QCOMPARE(job->message(), QStringLiteral("код 1"));
        if (knownDuration)
            QCOMPARE(progress, (QList<double>{0.5, 0.75000025, 1.0}));
        else
            QCOMPARE(progress, QList<double>());
        // Speed text is passed on trimmed of its padding, and N/A is passed on as it is.
        QCOMPARE(speeds, (QStringList{"1.5x", "N/A"}));
    }

    // A program that ignores the stop request is killed after the grace period; the job is
    // cancelled and nothing is left running or written.
    void stopIgnored()
    {
        // The script ignores SIGTERM, writes part of the output and records its process id. exec
        // then replaces the shell with sleep under that same id, so the recorded id is the process
        // the runner must end.
        m_tools->setScript("trap '' TERM\nprintf partial > \"$out\"\necho $$ > '" +
                           QFile::encodeName(m_tools->path("pid")) + "'\nexec sleep 30");
        QFile::remove(m_tools->path("pid"));
        ConversionQueue queue;
        queue.list()->add({url(junk("a.mkv")), url(junk("b.mkv"))});
        queue.runner()->start();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_tools->path("pid")), slowMachineMs);
        // Waiting for the partial file means the stop arrives while the output is half written.
        // The check at the end shows it is removed.
        QTRY_COMPARE_WITH_TIMEOUT(entries(m_dir->filePath("Tarnel Converted")).size(), 1, slowMachineMs);
        const pid_t pid = readFile(m_tools->path("pid")).trimmed().toInt();
        QElapsedTimer timer;
        timer.start();
        queue.runner()->stop();
        // A second after the stop request the process must still exist. kill with signal 0 only
        // tests that the process is there.
        QTest::qWait(1000);
        QCOMPARE(::kill(pid, 0), 0); // still there: SIGTERM is ignored
        QTRY_VERIFY_WITH_TIMEOUT(!queue.runner()->isRunning(), BatchRunner::stopGraceMs + slowMachineMs);
        // The elapsed time proves the kill came no earlier than the grace period, with 100 ms of
        // slack. On failure it prints the time, the first job's state and its message.
        QVERIFY2(timer.elapsed() >= BatchRunner::stopGraceMs - 100,
                 qPrintable(QString::number(timer.elapsed()) + " " +
                            QString::fromLatin1(QMetaEnum::fromType<Job::State>().valueToKey(
                                int(queue.list()->jobList().at(0)->state()))) +
                            " " + queue.list()->jobList().at(0)->message()));
        // -1 means the process is gone. The second job never started and is cancelled too, and
        // cancelled jobs add nothing to the log.
        QCOMPARE(::kill(pid, 0), -1);
        QCOMPARE(queue.list()->jobList().at(0)->state(), Job::State::Cancelled);
        QCOMPARE(queue.list()->jobList().at(1)->state(), Job::State::Cancelled);
        QCOMPARE(queue.runner()->log(), QStringList());
        QCOMPARE(entries(m_dir->filePath("Tarnel Converted")), QStringList());
    }

    // ffmpeg that completes its output when asked to stop: the job is done, the rest cancelled.
    void stopButFinished()
    {
        // On SIGTERM the script finishes its output and exits 0. The ready file marks that the
        // trap is set before the stop is sent.
        m_tools->setScript("trap 'put complete; exit 0' TERM\n: > '" +
                           QFile::encodeName(m_tools->path("ready")) + "'\nwhile :; do sleep 0.1; done");
        QFile::remove(m_tools->path("ready"));
        ConversionQueue queue;
        queue.list()->add({url(junk("a.mkv")), url(junk("b.mkv"))});
        queue.runner()->start();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_tools->path("ready")), slowMachineMs);
        queue.runner()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!queue.runner()->isRunning(), slowMachineMs);
        // A job whose program exits cleanly with a complete file after the stop counts as done,
        // and its file holds what the trap wrote. Jobs not yet started are cancelled.
        QCOMPARE(queue.list()->jobList().at(0)->state(), Job::State::Done);
        QCOMPARE(queue.list()->jobList().at(1)->state(), Job::State::Cancelled);
        QCOMPARE(queue.runner()->log(), QStringList{"✓ a.mkv → a.mp4"});
        QCOMPARE(standInPayload(m_dir->filePath("Tarnel Converted/a.mp4")), QByteArray("complete"));
    }

    // The message is the system's description in the user's language, without Qt's prefix.
    void cannotLaunch()
    {
        // The ffmpeg file still exists but names an interpreter that is absent, so starting it
        // fails with ENOENT rather than the tool being missing.
        QFile::remove(m_tools->ffmpegPath());
        QVERIFY(writeFile(m_tools->ffmpegPath(), "#!/nonexistent/interpreter\n", true));
        const QByteArray saved = std::setlocale(LC_ALL, nullptr);
        QVERIFY(std::setlocale(LC_ALL, "ru_RU.UTF-8"));
        // The expected text is read while the Russian locale is active, so it is in the user's
        // language. The check below pins it to the Russian wording.
        const QString expected = QString::fromLocal8Bit(std::strerror(ENOENT));
        ConversionQueue queue;
        queue.list()->add({url(junk("a.mkv")), url(junk("b.mkv"))});
        const bool ran = runBatch(queue);
        std::setlocale(LC_ALL, saved.constData());
        QVERIFY(ran);
        QCOMPARE(expected, QStringLiteral("Нет такого файла или каталога"));
        // Every job fails with that text and makes no progress. Each still has a destination,
        // because the destination is chosen before the launch.
        for (const auto &job : queue.list()->jobList()) {
            QCOMPARE(job->state(), Job::State::Failed);
            QCOMPARE(job->message(), expected);
            QCOMPARE(job->progress(), 0.0);
            QVERIFY(!job->outputURL().isEmpty());
        }
        QCOMPARE(queue.runner()->log(), QStringList());
        QCOMPARE(entries(m_dir->filePath("Tarnel Converted")), QStringList());
    }

    // With no ffmpeg found, jobs fail before any destination is chosen, so their output URLs stay
    // empty and the output folder is never created.
    void ffmpegMissing()
    {
        QFile::remove(m_tools->ffmpegPath());
        ConversionQueue queue;
        QVERIFY(!queue.tools()->ffmpegAvailable());
        queue.list()->add({url(junk("a.mkv")), url(junk("b.mkv"))});
        QVERIFY(runBatch(queue));
        for (const auto &job : queue.list()->jobList()) {
            QCOMPARE(job->state(), Job::State::Failed);
            QCOMPARE(job->message(), QStringLiteral("ffmpeg не найден"));
            QVERIFY(job->outputURL().isEmpty());
        }
        QCOMPARE(queue.runner()->log(), QStringList());
        QVERIFY(!QFileInfo::exists(m_dir->filePath("Tarnel Converted")));
    }

    void folderCannotBeCreated()
    {
        // A plain file where a folder is needed makes creating "in the way/out" fail.
        QVERIFY(writeFile(m_dir->filePath("in the way"), "a file"));
        ConversionQueue queue;
        queue.settings()->setOutputDirectory(url(m_dir->filePath("in the way/out")));
        queue.list()->add({url(junk("a.mkv"))});
        QVERIFY(runBatch(queue));
        const Job *job = queue.list()->jobList().at(0).get();
        QCOMPARE(job->state(), Job::State::Failed);
        const QString prefix = QStringLiteral("не создать папку: ");
        // The message is the fixed prefix followed by some reason, whose wording depends on the
        // system, so only a non-empty rest is checked.
        QVERIFY2(job->message().startsWith(prefix) && job->message().size() > prefix.size(),
                 qPrintable(job->message()));
        QVERIFY(job->outputURL().isEmpty());
        QCOMPARE(queue.runner()->log(), QStringList());
        // No calls are recorded: the job failed before ffmpeg was started.
        QCOMPARE(m_tools->calls(), QStringList());
    }

    // Looked up again when asked, in the background: a slow login shell never holds the caller.
    void ffmpegAvailability()
    {
        // Removing the tool and asking again reports the loss after the background check, with
        // exactly one change signal.
        ConversionQueue queue;
        QVERIFY(queue.tools()->ffmpegAvailable()); // found in the fixed folder at once
        QSignalSpy changed(queue.tools(), &ToolStatus::ffmpegAvailableChanged);
        QFile::remove(m_tools->ffmpegPath());
        queue.tools()->recheck();
        QTRY_VERIFY_WITH_TIMEOUT(!queue.tools()->ffmpegAvailable(), slowMachineMs);
        QCOMPARE(changed.size(), 1);

        // Only the login shell knows it, and it is slow to answer.
        const QString elsewhere = m_dir->filePath("elsewhere-ffmpeg");
        QVERIFY(writeFile(elsewhere, "#!/bin/sh\n", true));
        const QString shell = m_dir->filePath("slow-shell");
        // The shell waits a second, prints an unrelated line, then the path of another ffmpeg. The
        // lookup must pick the path from this output.
        QVERIFY(writeFile(
            shell, "#!/bin/sh\nsleep 1\necho greeting\necho '" + QFile::encodeName(elsewhere) + "'\n", true));
        Tools::setShellForTesting(shell);
        queue.tools()->recheck();
        // recheck returns before the slow shell answers, so the old answer stands at first. It
        // flips once the answer arrives, giving a second change signal.
        QVERIFY(!queue.tools()->ffmpegAvailable()); // the answer is not there yet
        QTRY_VERIFY_WITH_TIMEOUT(queue.tools()->ffmpegAvailable(), slowMachineMs);
        QCOMPARE(changed.size(), 2);
        // A new queue first looks only in the fixed folders, where ffmpeg was removed, then learns
        // of it from the shell in the background.
        ConversionQueue fresh;
        QVERIFY(!fresh.tools()->ffmpegAvailable()); // the fixed folders alone say no
        QTRY_VERIFY_WITH_TIMEOUT(fresh.tools()->ffmpegAvailable(), slowMachineMs);
        // The test shell is replaced by one that always fails, so later lookups do not find the
        // other ffmpeg.
        Tools::setShellForTesting(QStringLiteral("/bin/false"));
    }
};

QTEST_GUILESS_MAIN(RunTest)
#include "tst_run.moc"
