/*
 * Tests the strings behind a job row and the list footer as pure functions from values to text:
 * RowText's info line, progress, fill width, sizes, spoken description, visible name and file
 * count; JobDetails' facts and command display; shellCommandLine quoting; and Translations' choice
 * of Qt catalogue. Most slots pass a fixed en_US locale so the digits and separators don't depend
 * on the machine. The overloads called without a locale give Russian units whatever the default
 * locale is, and byteSizeInTheWindowsLanguage and accessibleDescriptionWhileSaving check that.
 * initTestCase installs the application's catalogue, and if that fails the whole class stops.
 */
#include "rowtext.h"
#include "conversionrun.h"
#include "jobdetails.h"
#include "translations.h"
#include "support/jobtesting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QTest>

#include <limits>

// The texts of a job row and of the list footer.
class TestRowText : public QObject
{
    Q_OBJECT

private slots:
    // The details view's facts about a source, one a line.
    void probeFacts_data()
    {
        QTest::addColumn<MediaInfo>("info");
        QTest::addColumn<QStringList>("facts");
        MediaInfo full;
        // 245 s shows as 4:05 (4 × 60 + 5); the codec is shown upper case, h264 as H264.
        full.duration = 245;
        full.width = 1920;
        full.height = 1080;
        full.videoCodec = QStringLiteral("h264");
        AudioTrack rus;
        rus.id = 0;
        rus.language = QStringLiteral("rus");
        rus.title = QStringLiteral("Дубляж");
        rus.channels = 6;
        AudioTrack bare;
        bare.id = 1;
        // A cleared language reads "язык не указан"; the two tracks appear as дорожка 1 and 2, and
        // each line's parts are joined with " · ".
        bare.language.clear();
        bare.channels = 2;
        full.tracks = {rus, bare};
        QTest::newRow("everything") << full
                                    << QStringList{QStringLiteral("Длительность: 4:05"),
                                                   QStringLiteral("Изображение: 1920×1080"),
                                                   QStringLiteral("Видео: H264"),
                                                   QStringLiteral("Звуковая дорожка 1: rus · «Дубляж» · каналов: 6"),
                                                   QStringLiteral("Звуковая дорожка 2: язык не указан · каналов: 2")};
        // No video: the picture and codec lines are left out entirely, leaving the duration (205 s
        // → 3:25) and the track.
        MediaInfo audio;
        audio.duration = 205;
        audio.tracks = {rus};
        QTest::newRow("audio only") << audio
                                    << QStringList{QStringLiteral("Длительность: 3:25"),
                                                   QStringLiteral("Звуковая дорожка 1: rus · «Дубляж» · каналов: 6")};
        // A default MediaInfo yields one fallback line, not an empty list.
        QTest::newRow("nothing known") << MediaInfo() << QStringList{QStringLiteral("ffprobe ничего не узнал о файле")};
    }

    void probeFacts()
    {
        QFETCH(MediaInfo, info);
        QFETCH(QStringList, facts);
        QCOMPARE(JobDetails::probeFacts(info), facts);
    }

    // The command line as a shell would run it again: words with spaces, quotes or other
    // characters a shell reads are quoted.
    void shellCommandLine_data()
    {
        // Words that need it are put in single quotes. A quote inside a word becomes '\'' (close
        // the quote, an escaped quote, reopen). Characters such as = : , - stay bare, and an empty
        // argument becomes '' so that it still counts as a word.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << QStringList{QStringLiteral("-i"), QStringLiteral("/tmp/a.mkv"), QStringLiteral("-c:v"),
                                              QStringLiteral("libx264")}
                               << QStringLiteral("/usr/bin/ffmpeg -i /tmp/a.mkv -c:v libx264");
        QTest::newRow("spaces and Cyrillic") << QStringList{QStringLiteral("-i"), QStringLiteral("/tmp/Мой фильм.mkv")}
                                             << QStringLiteral("/usr/bin/ffmpeg -i '/tmp/Мой фильм.mkv'");
        QTest::newRow("a quote") << QStringList{QStringLiteral("it's.mkv")}
                                 << QStringLiteral("/usr/bin/ffmpeg 'it'\\''s.mkv'");
        QTest::newRow("filter") << QStringList{QStringLiteral("-vf"), QStringLiteral("scale=1280:-2,format=yuv420p")}
                                << QStringLiteral("/usr/bin/ffmpeg -vf scale=1280:-2,format=yuv420p");
        QTest::newRow("shell characters") << QStringList{QStringLiteral("a;b"), QStringLiteral("$HOME"), QString()}
                                          << QStringLiteral("/usr/bin/ffmpeg 'a;b' '$HOME' ''");
    }

    void shellCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, line);
        // The :: is needed because the slot of the same name hides the free function inside the
        // class.
        QCOMPARE(::shellCommandLine(QStringLiteral("/usr/bin/ffmpeg"), arguments), line);
    }

    // The details view's command reads back into the same words a shell would see, and shows
    // one option a line, continued with a backslash, breaking nowhere inside a word.
    void commandText_data() { shellCommandLine_data(); }
    void commandText()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, line);
        // shellWords splits the quoted line back into the program plus one word per argument,
        // which is why the count is arguments + 1, with '' counted too. Joining them with spaces
        // restores the line exactly, so the words keep their quotes.
        QStringList words = JobDetails::shellWords(line);
        QCOMPARE(words.size(), arguments.size() + 1);
        QCOMPARE(words.join(QLatin1Char(' ')), line);

        Job job(QByteArray("/tmp/a.mkv"));
        // commandText breaks before each option with " \\\n  ". Replacing every break with a space
        // must give back the one-line form, and every continued line must start with two spaces
        // and a dash; "plain" becomes "/usr/bin/ffmpeg \\\n  -i /tmp/a.mkv \\\n  -c:v libx264".
        JobTesting::setCommandLine(job, line);
        const QString text = JobDetails::commandText(job);
        QString joined = text;
        joined.replace(QStringLiteral(" \\\n  "), QStringLiteral(" "));
        QCOMPARE(joined, line);
        for (const QString &shown : text.split(QLatin1Char('\n')).mid(1))
            QVERIFY2(shown.startsWith(QLatin1String("  -")), qPrintable(text));
    }

    // A value that starts with a dash stays on its option's line.
    void commandTextKeepsNegativeValues()
    {
        Job job(QByteArray("/tmp/a.mkv"));
        // -1 starts with a dash but is the value of -map_chapters, so it stays on that line; the
        // break comes before -ac, and out.mp4 stays with "-ac 2".
        JobTesting::setCommandLine(job, QStringLiteral("/usr/bin/ffmpeg -i a.mkv -map_chapters -1 -ac 2 out.mp4"));
        QCOMPARE(JobDetails::commandText(job),
                 QStringLiteral("/usr/bin/ffmpeg \\\n  -i a.mkv \\\n  -map_chapters -1 \\\n  -ac 2 out.mp4"));
    }

    // The result is truncated, not rounded (0.379 → 37, not 38), held to 0–100, and NaN gives 0.
    void percent_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<int>("expected");
        QTest::newRow("truncated") << 0.379 << 37;
        QTest::newRow("complete") << 1.0 << 100;
        QTest::newRow("past the end") << 1.5 << 100;
        QTest::newRow("below zero") << -0.2 << 0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0;
    }
    void percent()
    {
        QFETCH(double, progress);
        QFETCH(int, expected);
        QCOMPARE(RowText::percent(progress), expected);
    }

    // Runs before every other slot wherever it sits; if it fails, no slot runs.
    void initTestCase() { QVERIFY(Translations::installAppCatalogue()); }

    // Qt's own catalogue follows the user's languages; the Russian one stands in when none of
    // them has one, so the panels speak the window's language.
    void qtCatalogue_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("file");
        QTest::newRow("Russian") << "ru_RU"
                                 << "qt_ru.qm";
        QTest::newRow("Ukrainian") << "uk_UA"
                                   << "qt_uk.qm";
        QTest::newRow("Portuguese of Brazil before Portuguese") << "pt_BR"
                                                                << "qt_pt_BR.qm";
        // For kk_KZ only qtbase_kk.qm exists, and no qt_kk.qm, so the Russian file is used, as it
        // is for C. pt_BR takes qt_pt_BR.qm in preference to qt_pt.qm.
        QTest::newRow("no catalogue for the language") << "kk_KZ"
                                                       << "qt_ru.qm";
        QTest::newRow("C") << "C"
                           << "qt_ru.qm";
    }

    void qtCatalogue()
    {
        QFETCH(QString, locale);
        QFETCH(QString, file);
        QTemporaryDir dir;
        // Empty files are enough, since the choice is made from the names found in the folder;
        // qtbase_kk.qm is present but never taken.
        for (const char *name : {"qt_ru.qm", "qt_uk.qm", "qt_pt_BR.qm", "qt_pt.qm", "qtbase_kk.qm"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(Translations::qtCatalogueFile(QLocale(locale), dir.path()), dir.filePath(file));
        // A folder that doesn't exist gives an empty path, not the Russian one: the fallback needs
        // qt_ru.qm to be present too.
        QVERIFY(
            Translations::qtCatalogueFile(QLocale(locale), dir.filePath(QStringLiteral("none"))).isEmpty());
    }

    void infoLine_data()
    {
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        QTest::addColumn<double>("duration");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<Job::State>("state");
        QTest::addColumn<qint64>("outputSize");
        QTest::addColumn<QString>("expected");

        // Parts are joined by two spaces, a middle dot and two spaces; parts that are unknown are
        // left out along with their separator.
        const QString dot = QStringLiteral("  \u00B7  ");
        QTest::newRow("not probed yet")
            << qint64(0) << qint64(0) << 0.0 << QString() << Job::State::Waiting << qint64(0) << QString();
        QTest::newRow("video, waiting")
            << qint64(1920) << qint64(1080) << 245.0 << "h264" << Job::State::Waiting << qint64(0)
            << "1920×1080" + dot + "4:05" + dot + "H264";
        // A running job has output bytes, but the size is shown only once the job is Done.
        QTest::newRow("size ignored until done")
            << qint64(1920) << qint64(1080) << 245.0 << "h264" << Job::State::Running << qint64(5000000)
            << "1920×1080" + dot + "4:05" + dot + "H264";
        // 3725 s = 1 h 2 min 5 s → 1:02:05; 12345678 bytes → 12.3 MB, in decimal units with one
        // decimal place, placed last after an arrow.
        QTest::newRow("done with size, last")
            << qint64(720) << qint64(480) << 3725.0 << "mpeg4" << Job::State::Done << qint64(12345678)
            << "720×480" + dot + "1:02:05" + dot + "MPEG4" + dot + "→ 12.3 MB";
        // Zero bytes after Done drop the arrow part entirely instead of showing "→ 0 bytes".
        QTest::newRow("done with 0 bytes: no arrow")
            << qint64(720) << qint64(480) << 10.0 << "h264" << Job::State::Done << qint64(0)
            << "720×480" + dot + "0:10" + dot + "H264";
        QTest::newRow("audio only") << qint64(0) << qint64(0) << 205.0 << QString() << Job::State::Waiting
                                    << qint64(0) << QStringLiteral("3:25");
        QTest::newRow("audio only, done") << qint64(0) << qint64(0) << 205.0 << QString() << Job::State::Done
                                          << qint64(3280000) << "3:25" + dot + "→ 3.3 MB";
        // Below 1000 bytes the size is spelled out in bytes, unscaled.
        QTest::newRow("size alone") << qint64(0) << qint64(0) << 0.0 << QString() << Job::State::Done
                                    << qint64(999) << QStringLiteral("→ 999 bytes");
        // No picture and no duration leave only the codec; the size is ignored because the job
        // failed, not because it is small.
        QTest::newRow("codec alone, mixed case")
            << qint64(0) << qint64(0) << 0.0 << "hevc_Main" << Job::State::Failed << qint64(100)
            << QStringLiteral("HEVC_MAIN");
        // 0.4 s still shows as 0:00: only a duration of exactly 0 is left out, as the row above
        // shows.
        QTest::newRow("failed keeps no size")
            << qint64(640) << qint64(360) << 0.4 << "vp9" << Job::State::Failed << qint64(100)
            << "640×360" + dot + "0:00" + dot + "VP9";
    }

    void infoLine()
    {
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        QFETCH(double, duration);
        QFETCH(QString, codec);
        QFETCH(Job::State, state);
        QFETCH(qint64, outputSize);
        QFETCH(QString, expected);

        MediaInfo info;
        info.width = width;
        info.height = height;
        info.duration = duration;
        info.videoCodec = codec;
        // A fixed en_US locale keeps the decimal point and "MB" from following the machine running
        // the tests.
        QCOMPARE(RowText::infoLine(info, state, outputSize, QLocale(QLocale::English, QLocale::UnitedStates)),
                 expected);
    }

    // What an assistive tool hears for each state: the state first, then the source's facts.
    void accessibleDescription_data()
    {
        QTest::addColumn<Job::State>("state");
        QTest::addColumn<double>("progress");
        QTest::addColumn<qint64>("outputSize");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("probed");
        QTest::addColumn<QString>("expected");
        // Facts follow the state after ". ", built the same way as the info line.
        const QString facts = QStringLiteral(". 1920×1080  ·  4:05  ·  H264");
        QTest::newRow("waiting") << Job::State::Waiting << 0.0 << qint64(0) << QString() << true
                                 << "В очереди" + facts;
        QTest::newRow("waiting, not probed yet")
            << Job::State::Waiting << 0.0 << qint64(0) << QString() << false << QStringLiteral("В очереди");
        // Same truncation as percent: 0.379 is read as 37%.
        QTest::newRow("running, truncated percentage") << Job::State::Running << 0.379 << qint64(0)
                                                       << QString() << true << "Конвертируется, 37%" + facts;
        QTest::newRow("running, just started") << Job::State::Running << 0.0 << qint64(0) << QString()
                                               << false << QStringLiteral("Конвертируется, 0%");
        // The size is told once, after "Готово", and not repeated as an arrow part in the facts.
        QTest::newRow("done with its size, told once")
            << Job::State::Done << 1.0 << qint64(48200000) << QString() << true << "Готово, 48.2 MB" + facts;
        QTest::newRow("done, no size")
            << Job::State::Done << 1.0 << qint64(0) << QString() << false << QStringLiteral("Готово");
        // The failure message follows "Ошибка: " as given.
        QTest::newRow("failed with its message")
            << Job::State::Failed << 0.2 << qint64(0) << QStringLiteral("код 1") << true
            << "Ошибка: код 1" + facts;
        // A cancelled job says "Остановлено", so it is not heard as waiting again.
        QTest::newRow("cancelled, differs from waiting")
            << Job::State::Cancelled << 0.5 << qint64(0) << QString() << true << "Остановлено" + facts;
    }

    void accessibleDescription()
    {
        QFETCH(Job::State, state);
        QFETCH(double, progress);
        QFETCH(qint64, outputSize);
        QFETCH(QString, message);
        QFETCH(bool, probed);
        QFETCH(QString, expected);
        MediaInfo info;
        if (probed) {
            info.width = 1920;
            info.height = 1080;
            info.duration = 245;
            info.videoCodec = QStringLiteral("h264");
        }
        // The saving flag is false here; the next slot covers true.
        QCOMPARE(RowText::accessibleDescription(info, state, progress, outputSize, message, false,
                                                QLocale(QLocale::English, QLocale::UnitedStates)),
                 expected);
    }

    // While the output is read back and flushed the row says so, and so does its description;
    // the flag means nothing once the job has ended.
    void accessibleDescriptionWhileSaving()
    {
        MediaInfo info;
        info.width = 1920;
        info.height = 1080;
        info.duration = 245;
        info.videoCodec = QStringLiteral("h264");
        // While Running with the flag set, the saving text replaces the state and percentage and
        // joins the facts with a space instead of ". ". Once Done the flag is ignored, and with no
        // locale passed the size comes out Russian: 3,0 МБ.
        QCOMPARE(RowText::accessibleDescription(info, Job::State::Running, 1.0, 0, QString(), true),
                 QStringLiteral("Сохранение на диск… 1920×1080  ·  4:05  ·  H264"));
        QCOMPARE(RowText::accessibleDescription(info, Job::State::Done, 1.0, 3000000, QString(), true),
                 QStringLiteral("Готово, 3,0 МБ. 1920×1080  ·  4:05  ·  H264"));
    }

    void visibleName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // Control characters become visible symbols so a name can't break the row: LF, CR, tab,
        // ESC and DEL map to their Unicode control pictures, a C1 control such as U+0085 becomes
        // U+FFFD, and the line separator U+2028 becomes U+21B5. Ordinary names are left unchanged.
        QTest::newRow("plain") << QStringLiteral("Фильм (2020).mkv") << QStringLiteral("Фильм (2020).mkv");
        QTest::newRow("line feed") << QStringLiteral("Part one\nPart two.mkv")
                                   << QStringLiteral("Part one\u240APart two.mkv");
        QTest::newRow("carriage return and tab")
            << QStringLiteral("a\r\tb.mp4") << QStringLiteral("a\u240D\u2409b.mp4");
        QTest::newRow("escape and delete")
            << QStringLiteral("x\x1b\x7f.avi") << QStringLiteral("x\u241B\u2421.avi");
        QTest::newRow("C1 control") << QStringLiteral("x\u0085y.mov") << QStringLiteral("x\uFFFDy.mov");
        QTest::newRow("line separator") << QStringLiteral("x\u2028y.mov") << QStringLiteral("x\u21B5y.mov");
    }

    void visibleName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(RowText::visibleName(name), expected);
    }

    void byteSizeFollowsTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        // Decimal units: 1000 bytes is already 1.0 kB, and 2340000000 is 2.3 GB. The locale sets
        // the decimal mark and the unit names, so ru gives "1,5 МБ".
        QTest::newRow("en, decimal units") << "en_US" << qint64(1500000) << QStringLiteral("1.5 MB");
        QTest::newRow("en, kilobytes are 1000") << "en_US" << qint64(1000) << QStringLiteral("1.0 kB");
        QTest::newRow("ru, comma") << "ru_RU" << qint64(1500000) << QStringLiteral("1,5 МБ");
        QTest::newRow("gigabytes") << "en_US" << qint64(2340000000) << QStringLiteral("2.3 GB");
    }

    void byteSizeFollowsTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(RowText::byteSize(bytes, QLocale(locale)), expected);
    }

    // The window speaks Russian, so its sizes do too, whatever the system's locale.
    void byteSizeInTheWindowsLanguage()
    {
        // The current default is kept so that it can be put back at the end.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Even with an English default, the overload without a locale gives "3,0 МБ".
        QCOMPARE(RowText::byteSize(3000000), QStringLiteral("3,0 МБ"));
        MediaInfo info;
        info.duration = 65;
        // Done with a duration of 65 s and no picture or codec: "1:05", then the arrow and the
        // Russian size.
        QCOMPARE(RowText::infoLine(info, Job::State::Done, 3000000), QStringLiteral("1:05  ·  → 3,0 МБ"));
        QLocale::setDefault(before);
    }

    void progressText_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("expected");
        // Truncated as in percent: 0.999 gives 99%. The speed text is shown exactly as stored, so
        // an empty one leaves the separator trailing and a leading space is kept.
        QTest::newRow("truncated, not rounded") << 0.379 << "2.47x" << QStringLiteral("37%  \u00B7  2.47x");
        QTest::newRow("just under a whole") << 0.999 << "1x" << QStringLiteral("99%  \u00B7  1x");
        QTest::newRow("no speed yet") << 0.0 << QString() << QStringLiteral("0%  \u00B7  ");
        QTest::newRow("complete") << 1.0 << "30.1x" << QStringLiteral("100%  \u00B7  30.1x");
        QTest::newRow("speed shown as stored") << 0.5 << " N/A" << QStringLiteral("50%  \u00B7   N/A");
        QTest::newRow("not a number")
            << std::numeric_limits<double>::quiet_NaN() << "1x" << QStringLiteral("0%  \u00B7  1x");
        // NaN and infinity both give 0%, unlike percent, where 1.5 is held to 100.
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "1x"
                                  << QStringLiteral("0%  \u00B7  1x");
    }

    void progressText()
    {
        QFETCH(double, progress);
        QFETCH(QString, speed);
        QFETCH(QString, expected);
        QCOMPARE(RowText::progressText(progress, speed), expected);
    }

    void fillWidth_data()
    {
        QTest::addColumn<double>("track");
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("expected");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // The fill is never narrower than a 4-pixel stub: 500 × 0.005 = 2.5 becomes 4, while 500 ×
        // 0.379 = 189.5 is kept. It is held to the track, so 1.7 gives 500, and NaN progress, a
        // zero track or a NaN track all give 4.
        QTest::newRow("stub at 0") << 500.0 << 0.0 << 4.0;
        QTest::newRow("stub below 4") << 500.0 << 0.005 << 4.0;
        QTest::newRow("share") << 500.0 << 0.379 << 189.5;
        QTest::newRow("full") << 500.0 << 1.0 << 500.0;
        QTest::newRow("held to the track") << 500.0 << 1.7 << 500.0;
        QTest::newRow("not a number") << 500.0 << nan << 4.0;
        QTest::newRow("no track yet") << 0.0 << 0.5 << 4.0;
        QTest::newRow("track not a number") << nan << 0.5 << 4.0;
    }

    void fillWidth()
    {
        QFETCH(double, track);
        QFETCH(double, progress);
        QFETCH(double, expected);
        QCOMPARE(RowText::fillWidth(track, progress), expected);
    }

    void fileCount_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        // Russian number forms: one, few, many.
        QTest::newRow("0") << qint64(0) << QStringLiteral("0 файлов");
        QTest::newRow("1") << qint64(1) << QStringLiteral("1 файл");
        QTest::newRow("2") << qint64(2) << QStringLiteral("2 файла");
        QTest::newRow("4") << qint64(4) << QStringLiteral("4 файла");
        QTest::newRow("5") << qint64(5) << QStringLiteral("5 файлов");
        // 11 and 12 take the "many" form although they end in 1 and 2, and so does 111. 21 and 22
        // follow their last digit again, as 1 and 2 do.
        QTest::newRow("11") << qint64(11) << QStringLiteral("11 файлов");
        QTest::newRow("12") << qint64(12) << QStringLiteral("12 файлов");
        QTest::newRow("21") << qint64(21) << QStringLiteral("21 файл");
        QTest::newRow("22") << qint64(22) << QStringLiteral("22 файла");
        QTest::newRow("111") << qint64(111) << QStringLiteral("111 файлов");
        // The count is printed without a group separator, so 1001 stays "1001".
        QTest::newRow("1001, no group separator") << qint64(1001) << QStringLiteral("1001 файл");
    }

    void fileCount()
    {
        QFETCH(qint64, count);
        QFETCH(QString, expected);
        QCOMPARE(RowText::fileCount(count), expected);
    }
};

// GUI-less: every slot here works on values and strings, with no widgets.
QTEST_GUILESS_MAIN(TestRowText)
#include "tst_rowtext.moc"
