// Pure rules of the media knowledge: presets, track choice, the reading of ffprobe's answer and
// the texts shown for a source.
#include "mediainfo.h"
#include "preset.h"
#include "trackchoice.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>

// Checks, with Qt Test, the pure media rules: the preset catalogue and the option lists each
// preset builds from its fields, the choice of an audio track by language, and MediaInfo's reading
// of ffprobe JSON together with its display texts. Each slot ending in _data adds columns and
// rows, and the slot of the same name fetches one row at a time and compares. The helpers in the
// anonymous namespace build AudioTrack values and read an option's value out of an argument list.
// Declaring QList<AudioTrack> as a metatype is what lets a whole track list be a column in those
// tables.
Q_DECLARE_METATYPE(QList<AudioTrack>)

namespace {

// Builds an AudioTrack with only id, language, title and channels set; every other field keeps
// AudioTrack's default. Channels default to two, matching the count that fromJson is expected to
// give an audio stream that states none.
AudioTrack track(qint64 id, const QString &language, const QString &title = {}, qint64 channels = 2)
{
    AudioTrack t;
    t.id = id;
    t.language = language;
    t.title = title;
    t.channels = channels;
    return t;
}

// A track flagged as commentary or for the visually or hearing impaired.
AudioTrack secondary(qint64 id, const QString &language)
{
    // Same as track() with an empty title and two channels, but with the secondary flag set, so
    // track-choice rows can mix main and flagged tracks.
    AudioTrack t = track(id, language);
    t.secondary = true;
    return t;
}

// Returns the element right after the first occurrence of option, or an empty string when the
// option is absent or is the last element. For mp3, "-b:a" gives "320k". Because absence and a
// trailing option both give an empty string, presetFields can expect an empty "-vf" for the
// sound-only presets.
QString argAfter(const Preset &p, const QString &option)
{
    const qsizetype i = p.args().indexOf(option);
    return i >= 0 && i + 1 < p.args().size() ? p.args().at(i + 1) : QString();
}

// The "-vf" value expected for the 720×480 presets: shrink to fit while keeping the aspect ratio,
// pad to exactly 720×480 with the picture centred, square pixels, then yuv420p. Presets::fit(720,
// 480) must produce this exact text.
const QString kBox = QStringLiteral("scale=720:480:force_original_aspect_ratio=decrease,pad=720:480:(ow-iw)/"
                                    "2:(oh-ih)/2,setsar=1,format=yuv420p");

} // namespace

// Each private slot is one test case; the framework runs the slots in declaration order, and for a
// slot with a _data companion it runs the slot once per row.
class TestMedia : public QObject
{
    Q_OBJECT

private slots:
    // Pins the catalogue's order, each preset's argument count, the default preset, and what byId
    // does with an unknown id.
    void catalogue()
    {
        const QList<Preset> &all = Presets::all();
        QStringList ids;
        QList<int> counts;
        for (const Preset &p : all) {
            ids << p.id;
            // The counts act as a change detector: adding or dropping any option in any preset
            // makes the comparison below fail.
            counts << int(p.args().size());
        }
        QCOMPARE(ids, (QStringList{"columbus", "columbus_avi", "columbus_mpeg2", "mp4_720", "mp4_1080",
                                   "compact", "mp3", "m4a"}));
        QCOMPARE(counts, (QList<int>{30, 22, 18, 16, 16, 20, 10, 10}));
        QCOMPARE(Presets::defaultPreset().id, QStringLiteral("columbus"));
        // Compares addresses, not values: defaultPreset() must return a reference to the first
        // element of the same list that all() returns.
        QVERIFY(&Presets::defaultPreset() == &all.first());
        QCOMPARE(Presets::fit(720, 480), kBox);
        QCOMPARE(Presets::byId("mp3").id, QStringLiteral("mp3"));
        // An unknown id does not give an empty preset; byId falls back to the default, columbus.
        QCOMPARE(Presets::byId("no such").id, QStringLiteral("columbus"));
    }

    // One row per preset. The filter column is the expected "-vf" value; it is empty for the two
    // sound-only presets, which have no "-vf" at all.
    void presetFields_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<bool>("hasVideo");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("icon");
        QTest::newRow("columbus") << "columbus"
                                  << "mp4" << true << kBox << "car.fill";
        // The AVI row ends in ",fps=25:start_time=0", the same kind of suffix that
        // argumentsFollowTheFields shows anchoredStart adding.
        QTest::newRow("columbus_avi") << "columbus_avi"
                                      << "avi" << true << kBox + ",fps=25:start_time=0" << "radio.fill";
        QTest::newRow("columbus_mpeg2") << "columbus_mpeg2"
                                        << "mpg" << true << kBox << "opticaldisc.fill";
        QTest::newRow("mp4_720") << "mp4_720"
                                 << "mp4" << true << "scale=1280:-2,setsar=1,format=yuv420p"
                                 << "iphone";
        QTest::newRow("mp4_1080") << "mp4_1080"
                                  << "mp4" << true << "scale=1920:-2,setsar=1,format=yuv420p"
                                  << "display";
        QTest::newRow("compact") << "compact"
                                 << "mp4" << true << "scale=854:-2,setsar=1,format=yuv420p"
                                 << "arrow.down.right.and.arrow.up.left";
        QTest::newRow("mp3") << "mp3"
                             << "mp3" << false << QString() << "music.note";
        QTest::newRow("m4a") << "m4a"
                             << "m4a" << false << QString() << "waveform";
    }

    // Besides the row's fields, "-c:v" must be present exactly when hasVideo is true, and no
    // preset may leave its name, subtitle or detail empty.
    void presetFields()
    {
        QFETCH(QString, id);
        QFETCH(QString, ext);
        QFETCH(bool, hasVideo);
        QFETCH(QString, filter);
        QFETCH(QString, icon);
        const Preset p = Presets::byId(id);
        QCOMPARE(p.ext, ext);
        QCOMPARE(p.hasVideo, hasVideo);
        QCOMPARE(argAfter(p, "-vf"), filter);
        QCOMPARE(p.icon, icon);
        QCOMPARE(p.args().contains("-c:v"), hasVideo);
        QVERIFY(!p.name.isEmpty() && !p.subtitle.isEmpty() && !p.detail.isEmpty());
    }

    void presetDifferences()
    {
        // The first twelve arguments of columbus set the H.264 codec, the baseline profile, level
        // 3.0 and the bitrate limits, in that order.
        const Preset columbus = Presets::byId("columbus");
        QCOMPARE(columbus.args().mid(0, 12),
                 (QStringList{"-c:v", "libx264", "-profile:v", "baseline", "-level", "3.0", "-b:v", "1500k",
                              "-maxrate", "1800k", "-bufsize", "3000k"}));
        QCOMPARE(argAfter(columbus, "-ar"), QStringLiteral("44100"));
        QCOMPARE(argAfter(columbus, "-g"), QStringLiteral("50"));
        QCOMPARE(argAfter(columbus, "-profile:a"), QStringLiteral("aac_low"));
        // "+faststart" has to be the very last argument, which also means the "-movflags" option
        // it belongs to sits just before it.
        QCOMPARE(columbus.args().last(), QStringLiteral("+faststart"));
        QCOMPARE(argAfter(Presets::byId("columbus_avi"), "-vtag"), QStringLiteral("XVID"));
        // Simple Profile level 5: the level of a 720×480 picture at 25 frames per second.
        QCOMPARE(argAfter(Presets::byId("columbus_avi"), "-level"), QStringLiteral("5"));
        // columbus_mpeg2 has 18 arguments (see catalogue), so mid(16) is exactly its last two, the
        // forced output format.
        QCOMPARE(Presets::byId("columbus_mpeg2").args().mid(16), (QStringList{"-f", "vob"}));
        QCOMPARE(argAfter(Presets::byId("mp4_1080"), "-b:a"), QStringLiteral("192k"));
        QCOMPARE(argAfter(Presets::byId("mp4_720"), "-b:a"), QStringLiteral("160k"));
        QCOMPARE(argAfter(Presets::byId("compact"), "-b:a"), QStringLiteral("128k"));
        // AVI and MP3 cannot store a stream that starts after zero: both streams are made to start
        // at zero, the picture's rate by its filter, with no "-r".
        QCOMPARE(Presets::byId("mp3").args(),
                 (QStringList{"-c:a", "libmp3lame", "-b:a", "320k", "-ar", "48000", "-ac", "2", "-af",
                              "aresample=first_pts=0"}));
        const QStringList avi = Presets::byId("columbus_avi").args();
        QVERIFY(!avi.contains("-r"));
        QCOMPARE(argAfter(Presets::byId("columbus_avi"), "-af"), QStringLiteral("aresample=first_pts=0"));
        // For AVI, "-avoid_negative_ts disabled" must close the list.
        QCOMPARE(avi.mid(avi.size() - 2), (QStringList{"-avoid_negative_ts", "disabled"}));
        // These presets must carry no audio filter, so their sound keeps its own start offset; mp3
        // and columbus_avi are the presets that add the resampling filter shown above.
        for (const char *offsets : {"columbus", "columbus_mpeg2", "mp4_720", "m4a"})
            QVERIFY(!Presets::byId(offsets).args().contains("-af"));
        QCOMPARE(Presets::byId("m4a").args(), (QStringList{"-c:a", "aac", "-b:a", "256k", "-ar", "48000",
                                                           "-ac", "2", "-movflags", "+faststart"}));
        // The general-purpose MP4 presets set no sample rate; only the device-oriented and
        // sound-only presets fix one.
        for (const char *general : {"mp4_720", "mp4_1080", "compact"})
            QVERIFY(!Presets::byId(general).args().contains("-ar"));
    }

    // What a preset's texts promise is what it makes: every size, rate, codec, container and sound
    // fact named in its name, subtitle and detail is checked against its fields, and every video
    // preset names its frame and its codec. A text and the output cannot drift apart.
    void textsPromiseWhatThePresetMakes_data()
    {
        // One row per catalogue entry, named by its id, so a failure names the preset whose texts
        // went wrong.
        QTest::addColumn<QString>("id");
        for (const Preset &p : Presets::all())
            QTest::newRow(qPrintable(p.id)) << p.id;
    }
    void textsPromiseWhatThePresetMakes()
    {
        QFETCH(QString, id);
        const Preset p = Presets::byId(id);
        // All three texts joined with " · ", which no pattern matches, so one match cannot run
        // across two texts.
        const QString all = p.name + " · " + p.subtitle + " · " + p.detail;
        // Codec and container words only where they name the preset's own: the detail may
        // compare with others ("компактнее MP3").
        const QString own = p.name + " · " + p.subtitle;
        const VideoFormat &v = p.video;
        using Check = std::function<bool(const QRegularExpressionMatch &)>;
        // Reads capture group 1 as a number with a decimal point, so "44.1 кГц" gives 44.1, and
        // the kHz promise then needs sampleRate == qRound(44.1 × 1000) = 44100.
        const auto number = [](const QRegularExpressionMatch &m) { return m.captured(1).toDouble(); };
        // One checkable claim: a pattern, whether it is searched in the name and subtitle only,
        // whether a match counts as naming the frame or the video codec, and the test that must
        // hold for each match.
        struct Promise
        {
            const char *pattern;
            bool ownOnly;
            bool frame; // states the picture's size
            bool codec; // states the video codec
            Check holds;
        };
        // The units are Russian: "кГц" is kHz, "кбит/с" kbit/s, "Мбит/с" Mbit/s, "до" means "up
        // to", and "Ширина" means "width". Each size or rate is compared against the preset's own
        // field.
        const QList<Promise> promises = {
            {"(\\d+)×(\\d+)", false, true, false,
             [&](const auto &m) {
                 return p.hasVideo && v.frame.width == m.captured(1).toInt() &&
                        v.frame.height == m.captured(2).toInt();
             }},
            {"\\b(\\d+)p\\b", false, true, false,
             [&](const auto &m) { return p.hasVideo && v.frame.height == m.captured(1).toInt(); }},
            {"Ширина (\\d+)", false, false, false,
             [&](const auto &m) { return p.hasVideo && v.frame.width == m.captured(1).toInt(); }},
            {"(\\d+(?:\\.\\d+)?) кГц", false, false, false,
             [&](const auto &m) { return p.audio.sampleRate == qRound(number(m) * 1000); }},
            {"(\\d+) кбит/с", false, false, false,
             [&](const auto &m) { return p.audio.bitrate == m.captured(1).toInt(); }},
            {"до (\\d+(?:\\.\\d+)?) Мбит/с", false, false, false,
             [&](const auto &m) { return p.hasVideo && v.maxrate == qRound(number(m) * 1000); }},
            // "about": the cap within a quarter of the figure.
            {"~(\\d+(?:\\.\\d+)?) Мбит/с", false, false, false,
             [&](const auto &m) {
                 // For "~2 Мбит/с", number(m) is 2, so any maxrate from 1500 to 2500 passes:
                 // |maxrate − 2000| ≤ 500.
                 return p.hasVideo && qAbs(v.maxrate - number(m) * 1000) <= number(m) * 250;
             }},
            {"CRF (\\d+)", false, false, false,
             [&](const auto &m) { return p.hasVideo && v.crf == m.captured(1).toInt(); }},
            {"@L(\\d\\.\\d)", false, false, false,
             [&](const auto &m) { return p.hasVideo && v.level == m.captured(1); }},
            {"\\bBaseline\\b", false, false, false,
             [&](const auto &) { return p.hasVideo && v.profile == "baseline"; }},
            // x264's own choice for 8-bit 4:2:0 is High: no profile is forced.
            {"\\bHigh\\b", false, false, false,
             [&](const auto &) { return p.hasVideo && v.codec == "libx264" && v.profile.isEmpty(); }},
            {"стерео", false, false, false, [&](const auto &) { return p.audio.channels == 2; }},
            {"AAC-LC", false, false, false,
             [&](const auto &) { return p.audio.codec == "aac" && p.audio.profile == "aac_low"; }},
            {"faststart", false, false, false, [&](const auto &) { return p.fastStart; }},
            {"H\\.264", true, false, true, [&](const auto &) { return p.hasVideo && v.codec == "libx264"; }},
            {"MPEG-4 ASP|Xvid", true, false, true,
             [&](const auto &) { return p.hasVideo && v.codec == "mpeg4" && v.tag == "XVID"; }},
            {"MPEG-2", true, false, true,
             [&](const auto &) { return p.hasVideo && v.codec == "mpeg2video"; }},
            {"\\bAAC\\b", true, false, false, [&](const auto &) { return p.audio.codec == "aac"; }},
            {"\\bMP3\\b", true, false, false, [&](const auto &) { return p.audio.codec == "libmp3lame"; }},
            {"\\bMP2\\b", true, false, false, [&](const auto &) { return p.audio.codec == "mp2"; }},
            {"\\b(MP4|AVI|M4A|MPG)\\b", true, false, false,
             [&](const auto &m) { return p.ext == m.captured(1).toLower(); }},
            {"Только звук", true, false, false, [&](const auto &) { return !p.hasVideo; }},
        };
        // Set once any frame-naming or codec-naming pattern has matched at least once in this
        // preset's texts.
        bool namesFrame = false;
        bool namesCodec = false;
        for (const Promise &promise : promises) {
            // The patterns hold Cyrillic letters and "×" as UTF-8 bytes, so they must be decoded
            // with fromUtf8 before they become a regular expression.
            const QRegularExpression re(QString::fromUtf8(promise.pattern));
            // globalMatch walks every non-overlapping match, so each occurrence is checked, not
            // just the first one.
            for (auto it = re.globalMatch(promise.ownOnly ? own : all); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                // On failure the message gives the preset id and the exact text that broke its
                // promise.
                QVERIFY2(promise.holds(m), qPrintable(p.id + ": \"" + m.captured(0) + "\""));
                namesFrame = namesFrame || promise.frame;
                namesCodec = namesCodec || promise.codec;
            }
        }
        // A video preset must name its frame size and its codec somewhere, and a sound-only preset
        // must name neither. Naming either one would already fail above, because those checks
        // require hasVideo.
        QCOMPARE(namesFrame, p.hasVideo);
        QCOMPARE(namesCodec, p.hasVideo);
        // The fields themselves are coherent: sound-only presets carry no picture.
        QCOMPARE(p.args().contains("-c:v"), p.hasVideo);
        // A video preset needs a codec and a positive frame; an empty VideoFormat would otherwise
        // slip through the text checks.
        if (p.hasVideo)
            QVERIFY(!v.codec.isEmpty() && v.frame.width > 0 && v.frame.height > 0);
    }

    // The lists are built from the fields: a field changed is an option changed.
    void argumentsFollowTheFields()
    {
        // Starts from columbus, whose "-g" is 50, and changes its frame rate, sample rate and
        // frame to show that args() is rebuilt from the fields on each call.
        Preset p = Presets::byId("columbus");
        p.video.frameRate = 30;
        p.audio.sampleRate = 48000;
        p.video.frame = {Frame::Fit::Padded, 640, 360};
        const QStringList args = p.args();
        QCOMPARE(args.value(args.indexOf("-r") + 1), QStringLiteral("30"));
        // The keyframe interval follows the rate: 30 frames per second gives "-g 60", twice the
        // rate.
        QCOMPARE(args.value(args.indexOf("-g") + 1), QStringLiteral("60"));
        QCOMPARE(args.value(args.indexOf("-ar") + 1), QStringLiteral("48000"));
        // A padded frame of 640×360 gives the same filter text that Presets::fit(640, 360) builds.
        QCOMPARE(args.value(args.indexOf("-vf") + 1), Presets::fit(640, 360));
        // With the rate made by a filter there is no "-r".
        QVERIFY(!Presets::options(p, "x", false).contains("-r"));
        // An Inside fit fixes the width and lets ffmpeg choose an even height that keeps the
        // aspect ratio (the "-2"), with no padding.
        p.video.frame = {Frame::Fit::Inside, 1280, 720};
        QCOMPARE(p.args().value(p.args().indexOf("-vf") + 1),
                 QStringLiteral("scale=1280:-2,setsar=1,format=yuv420p"));
        // An anchored start: the rate by the filter, from zero.
        p.anchoredStart = true;
        // The fps step picks up the frame rate of 30 that was set at the top of this test, so the
        // field changes carry over across the rebuilt lists.
        QCOMPARE(p.args().value(p.args().indexOf("-vf") + 1),
                 QStringLiteral("scale=1280:-2,setsar=1,format=yuv420p,fps=30:start_time=0"));
        QVERIFY(!p.args().contains("-r"));
    }

    void presetEqualityIsById()
    {
        // b differs from a in its name, bitrate and frame, yet the two must compare equal and hash
        // alike, because only the id counts.
        Preset a = Presets::byId("mp3");
        Preset b = a;
        b.name = "другое имя";
        b.audio.bitrate = 1;
        b.video.frame = {};
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(!(Presets::byId("mp3") == Presets::byId("m4a")));
        QSet<Preset> set(Presets::all().cbegin(), Presets::all().cend());
        // Eight distinct entries in the set prove that the catalogue's ids are unique.
        QCOMPARE(set.size(), 8);
    }

    // Each row gives the id expected from each of the three choices. "First" gives 0 in every row,
    // even when the first track's id is 3, and a language with no matching track also gives 0.
    void trackChoice_data()
    {
        QTest::addColumn<QList<AudioTrack>>("tracks");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("russian");
        QTest::addColumn<qint64>("english");
        QTest::newRow("eng, rus") << QList<AudioTrack>{track(0, "eng"), track(1, "rus")} << 0ll << 1ll << 0ll;
        QTest::newRow("rus, rus") << QList<AudioTrack>{track(0, "rus"), track(1, "rus")} << 0ll << 0ll << 0ll;
        QTest::newRow("und, empty") << QList<AudioTrack>{track(0, "und"), track(1, "")} << 0ll << 0ll << 0ll;
        QTest::newRow("two-letter ru") << QList<AudioTrack>{track(0, "ru")} << 0ll << 0ll << 0ll;
        // A language tag of "russian" is taken as Russian, while "ru" on its own is not needed for
        // the expected result of 0.
        QTest::newRow("prefix: russian")
            << QList<AudioTrack>{track(0, "eng"), track(1, "russian")} << 0ll << 1ll << 0ll;
        // Matching is case-sensitive: "RUS" and "Eng" match nothing, so both choices give 0.
        QTest::newRow("case-sensitive")
            << QList<AudioTrack>{track(0, "und"), track(1, "RUS"), track(2, "Eng")} << 0ll << 0ll << 0ll;
        // Only the language tag counts. The jpn track titled "English" is ignored, and the first
        // eng track wins even though its title is "Commentary".
        QTest::newRow("title plays no part")
            << QList<AudioTrack>{track(0, "jpn", "English"), track(1, "eng", "Commentary"),
                                 track(2, "eng", "Main")}
            << 0ll << 0ll << 1ll;
        QTest::newRow("ids are returned, not positions")
            << QList<AudioTrack>{track(3, "eng"), track(7, "rus")} << 0ll << 7ll << 3ll;
        QTest::newRow("no tracks") << QList<AudioTrack>{} << 0ll << 0ll << 0ll;
        // Within a language, a track that is not flagged is preferred to a flagged one that comes
        // earlier.
        QTest::newRow("commentary first gives way to the main track")
            << QList<AudioTrack>{track(0, "rus"), secondary(1, "eng"), track(2, "eng")} << 0ll << 0ll << 2ll;
        QTest::newRow("flagged first track: \"first\" still takes it")
            << QList<AudioTrack>{secondary(0, "rus"), track(1, "rus")} << 0ll << 1ll << 0ll;
        // When every track of the language is flagged, the first of them is taken instead of
        // falling back to 0.
        QTest::newRow("only flagged tracks of the language: the first of them")
            << QList<AudioTrack>{track(0, "rus"), secondary(1, "eng"), secondary(2, "eng")} << 0ll << 0ll
            << 1ll;
        // The flagged eng track at id 0 still wins English; an unflagged rus track does not
        // outrank it.
        QTest::newRow("a main track of another language does not count")
            << QList<AudioTrack>{secondary(0, "eng"), track(1, "rus")} << 0ll << 1ll << 0ll;
    }

    void trackChoice()
    {
        QFETCH(QList<AudioTrack>, tracks);
        QFETCH(qint64, first);
        QFETCH(qint64, russian);
        QFETCH(qint64, english);
        QCOMPARE(TrackChoices::index(TrackChoice::First, tracks), first);
        QCOMPARE(TrackChoices::index(TrackChoice::Russian, tracks), russian);
        QCOMPARE(TrackChoices::index(TrackChoice::English, tracks), english);
    }

    void trackChoiceTexts()
    {
        QStringList titles;
        // allCases() yields First, Russian, English in this order, and rawValue gives each
        // choice's display text ("first", "Russian", "English" in Russian).
        for (TrackChoice c : TrackChoices::allCases())
            titles << TrackChoices::rawValue(c);
        QCOMPARE(titles, (QStringList{"Первая", "Русская", "Английская"}));
    }

    void audioTrackEquality()
    {
        // Equal tracks must also hash alike; changing only the channels or only the id breaks
        // equality.
        QCOMPARE(track(0, "rus", "a", 2), track(0, "rus", "a", 2));
        QCOMPARE(qHash(track(0, "rus", "a", 2)), qHash(track(0, "rus", "a", 2)));
        QVERIFY(!(track(0, "rus", "a", 2) == track(0, "rus", "a", 6)));
        QVERIFY(!(track(0, "rus", "a", 2) == track(1, "rus", "a", 2)));
    }

    // The duration is rounded to whole seconds, half away from zero, and shown as m:ss below an
    // hour and h:mm:ss from an hour up. Zero, negative and NaN durations show an em dash.
    void durationText_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "—";
        QTest::newRow("negative") << -5.0 << "—";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "—";
        QTest::newRow("0.4") << 0.4 << "0:00";
        QTest::newRow("7") << 7.0 << "0:07";
        QTest::newRow("59.4") << 59.4 << "0:59";
        QTest::newRow("59.5 rounds half away from zero") << 59.5 << "1:00";
        QTest::newRow("245") << 245.0 << "4:05";
        QTest::newRow("3599.4") << 3599.4 << "59:59";
        // 3599.5 rounds to 3600, so it crosses into the hour format, while 3599.4 stays at 59:59.
        QTest::newRow("3599.5") << 3599.5 << "1:00:00";
        // 7389 s = 2·3600 + 3·60 + 9, giving 2:03:09.
        QTest::newRow("7389") << 7389.0 << "2:03:09";
        QTest::newRow("hours never fold into days") << 100.0 * 3600 << "100:00:00";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "2500000000000:00:00";
    }

    void durationText()
    {
        QFETCH(double, duration);
        QFETCH(QString, text);
        MediaInfo info;
        info.duration = duration;
        QCOMPARE(info.durationText(), text);
    }

    // Only the width decides the dash: any width of zero or less gives "—", while a height of 0 is
    // still printed.
    void resolution_data()
    {
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        QTest::addColumn<QString>("text");
        QTest::newRow("full hd") << 1920ll << 1080ll << "1920×1080";
        QTest::newRow("height 0 still printed") << 720ll << 0ll << "720×0";
        QTest::newRow("no width") << 0ll << 1080ll << "—";
        QTest::newRow("negative width") << -1ll << 10ll << "—";
    }

    void resolution()
    {
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        QFETCH(QString, text);
        MediaInfo info;
        info.width = width;
        info.height = height;
        QCOMPARE(info.resolution(), text);
    }

    // Each row is one ffprobe output and the fields expected from it. Unreadable input of any kind
    // (empty, not JSON, cut short, an array at the top) yields the defaults: zero duration and
    // sizes, an empty codec and no tracks.
    void fromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("duration");
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QList<AudioTrack>>("tracks");

        const QList<AudioTrack> none;
        QTest::newRow("empty output") << QByteArray() << 0.0 << 0ll << 0ll << QString() << none;
        QTest::newRow("not json") << QByteArray("Error: something") << 0.0 << 0ll << 0ll << QString() << none;
        QTest::newRow("truncated")
            << QByteArray("{\"format\":{\"duration\":\"12.5\"},\"streams\":[{\"codec_type\":\"vid") << 0.0
            << 0ll << 0ll << QString() << none;
        QTest::newRow("array at top")
            << QByteArray(R"([{"format":{"duration":"1"}}])") << 0.0 << 0ll << 0ll << QString() << none;
        // The duration is read only from a string that parses as a whole; a JSON number, "N/A" or
        // a leading space all leave it at 0.
        QTest::newRow("duration as string") << QByteArray(R"({"format":{"duration":"600.040000"}})") << 600.04
                                            << 0ll << 0ll << QString() << none;
        QTest::newRow("duration as number is ignored")
            << QByteArray(R"({"format":{"duration":600}})") << 0.0 << 0ll << 0ll << QString() << none;
        QTest::newRow("duration N/A")
            << QByteArray(R"({"format":{"duration":"N/A"}})") << 0.0 << 0ll << 0ll << QString() << none;
        QTest::newRow("duration with space")
            << QByteArray(R"({"format":{"duration":" 5"}})") << 0.0 << 0ll << 0ll << QString() << none;
        QTest::newRow("format not an object")
            << QByteArray(R"({"format":"x","streams":[]})") << 0.0 << 0ll << 0ll << QString() << none;
        // Track ids count audio streams from 0, not ffprobe's stream index (1 and 2 here). A
        // missing channels field gives 2, and missing tags give empty texts.
        QTest::newRow("video then audio")
            << QByteArray(
                   R"({"streams":[{"index":0,"codec_type":"video","codec_name":"h264","width":1920,"height":1080},
                 {"index":1,"codec_type":"audio","channels":6,"tags":{"language":"rus","title":"Дубляж"}},
                 {"index":2,"codec_type":"audio","tags":{"language":"eng"}}],"format":{"duration":"1.5"}})")
            << 1.5 << 1920ll << 1080ll << "h264"
            << QList<AudioTrack>{track(0, "rus", "Дубляж", 6), track(1, "eng", "", 2)};
        // A subtitle stream between the video and the audio does not consume an id, so the two
        // audio tracks are still 0 and 1.
        QTest::newRow("subtitle does not move the counter")
            << QByteArray(R"({"streams":[{"codec_type":"video","width":640,"height":360,"codec_name":"vp9"},
                 {"codec_type":"subtitle"},{"codec_type":"audio"},{"codec_type":"audio"}]})")
            << 0.0 << 640ll << 360ll << "vp9" << QList<AudioTrack>{track(0, ""), track(1, "")};
        // The film is the largest moving picture, wherever it stands (a preview or a small
        // picture before it is not the film).
        QTest::newRow("the largest moving picture wins")
            << QByteArray(R"({"streams":[{"codec_type":"video","codec_name":"mjpeg","width":600,"height":600},
                 {"codec_type":"video","codec_name":"h264","width":1920,"height":1080}]})")
            << 0.0 << 1920ll << 1080ll << "h264" << none;
        QTest::newRow("a smaller picture after the film does not replace it")
            << QByteArray(R"({"streams":[{"codec_type":"video","codec_name":"h264","width":1280,"height":720},
                 {"codec_type":"video","codec_name":"mjpeg","width":320,"height":180}]})")
            << 0.0 << 1280ll << 720ll << "h264" << none;
        QTest::newRow("of two the same size the first wins")
            << QByteArray(R"({"streams":[{"codec_type":"video","codec_name":"h264","width":1280,"height":720},
                 {"codec_type":"video","codec_name":"hevc","width":1280,"height":720}]})")
            << 0.0 << 1280ll << 720ll << "h264" << none;
        // A video stream with no width counts as size zero, so any sized picture after it replaces
        // it.
        QTest::newRow("video without width is replaced")
            << QByteArray(R"({"streams":[{"codec_type":"video","codec_name":"bin"},
                 {"codec_type":"video","codec_name":"h264","width":1280,"height":720}]})")
            << 0.0 << 1280ll << 720ll << "h264" << none;
        // Values of the wrong JSON type fall back to defaults: a string width and a fractional
        // height give 0, fractional channels give 2, and a non-string language or title gives an
        // empty text.
        QTest::newRow("wrong types take fallbacks")
            << QByteArray(R"({"streams":[{"codec_type":"video","codec_name":7,"width":"1920","height":1080.5},
                 {"codec_type":"audio","channels":2.5,"tags":{"language":5,"title":["x"]}},
                 {"codec_type":"audio","tags":"none"}]})")
            << 0.0 << 0ll << 0ll << QString() << QList<AudioTrack>{track(0, ""), track(1, "")};
        QTest::newRow("type is case-sensitive")
            << QByteArray(
                   R"({"streams":[{"codec_type":"Video","width":10,"height":10},{"codec_type":"AUDIO"},{"codec_type":null}]})")
            << 0.0 << 0ll << 0ll << QString() << none;
        // A float with no fractional part, even in exponent form like 1.08e3, is accepted as an
        // integer.
        QTest::newRow("whole floats count as integers")
            << QByteArray(R"({"streams":[{"codec_type":"video","width":1920.0,"height":1.08e3}]})") << 0.0
            << 1920ll << 1080ll << QString() << none;
        // A streams value that is not an array yields no tracks, but the duration is still read
        // from format.
        QTest::newRow("streams not an array")
            << QByteArray(R"({"streams":{"0":{}},"format":{"duration":"3"}})") << 3.0 << 0ll << 0ll
            << QString() << none;
        // One non-object entry in streams drops every track, including the valid audio entry
        // before it, while the duration is kept.
        QTest::newRow("streams with a non-object")
            << QByteArray(R"({"streams":[{"codec_type":"audio"},7],"format":{"duration":"3"}})") << 3.0 << 0ll
            << 0ll << QString() << none;
    }

    void fromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(double, duration);
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        QFETCH(QString, codec);
        QFETCH(QList<AudioTrack>, tracks);
        const MediaInfo info = MediaInfo::fromJson(json);
        QCOMPARE(info.duration, duration);
        QCOMPARE(info.width, width);
        QCOMPARE(info.height, height);
        QCOMPARE(info.videoCodec, codec);
        QCOMPARE(info.tracks, tracks);
    }

    // What the argument list needs to know about the main picture and the sound.
    void fromJsonTraits()
    {
        const MediaInfo info = MediaInfo::fromJson(R"({"streams":[
            {"index":0,"codec_type":"video","codec_name":"png","width":600,"height":600,"disposition":{"attached_pic":1}},
            {"index":1,"codec_type":"video","codec_name":"mjpeg","width":64,"height":48,"nb_frames":"1"},
            {"index":2,"codec_type":"video","codec_name":"hevc","width":1920,"height":1080,"sample_aspect_ratio":"4:3",
             "field_order":"tt","color_transfer":"arib-std-b67","color_primaries":"bt2020","color_space":"bt2020nc",
             "pix_fmt":"yuv420p10le","start_time":"0.500000","side_data_list":[{"rotation":-90}]},
            {"index":3,"codec_type":"audio","sample_rate":"96000","start_time":"2.5","channels":2},
            {"index":4,"codec_type":"data","codec_tag_string":"tmcd"}]})");
        QCOMPARE(info.videoStream, 2);
        QCOMPARE(info.videoOrdinal, 2);
        QCOMPARE(info.width, 1920);
        QCOMPARE(info.videoCodec, QStringLiteral("hevc"));
        QCOMPARE(info.sarNum, 4);
        QCOMPARE(info.sarDen, 3);
        QVERIFY(info.isAnamorphic());
        // The rotation of −90 in the side data is stored as 270.
        QCOMPARE(info.rotation, 270);
        // The 4:3 pixel aspect widens 1920 to 2560, and the quarter turn then swaps the axes,
        // giving 1080 wide by 2560 high.
        QCOMPARE(info.displayWidth(), 1080);
        QCOMPARE(info.displayHeight(), 2560);
        QVERIFY(info.isInterlaced());
        // HDR is seen from the HLG transfer with BT.2020 primaries. The bit depth of 10 comes from
        // the "10le" pixel format.
        QVERIFY(info.isHdr());
        QCOMPARE(info.bitDepth, 10);
        QCOMPARE(info.videoStart, 0.5);
        // A data stream sets hasDataStreams, and its "tmcd" tag sets hasTimecode.
        QVERIFY(info.hasDataStreams);
        QVERIFY(info.hasTimecode);
        QCOMPARE(info.tracks.size(), 1);
        // streamIndex keeps ffprobe's own index (3), while the track's id is its audio ordinal.
        // The sample rate and start time are parsed from strings.
        QCOMPARE(info.tracks[0].streamIndex, 3);
        QCOMPARE(info.tracks[0].sampleRate, 96000);
        QCOMPARE(info.tracks[0].startTime, 2.5);
        QVERIFY(!info.tracks[0].secondary);
        QCOMPARE(info.interlacing(), QStringLiteral("tt"));

        // Only pictures: no main picture at all.
        const MediaInfo cover = MediaInfo::fromJson(
            R"({"streams":[{"index":0,"codec_type":"video","width":600,"height":600,"disposition":{"attached_pic":1}},
                {"index":1,"codec_type":"audio"}]})");
        // With only an attached picture, videoStream is −1 and the width is 0, so resolution()
        // falls back to the dash.
        QCOMPARE(cover.width, 0);
        QCOMPARE(cover.videoStream, -1);
        QCOMPARE(cover.resolution(), QStringLiteral("—"));

        // A plain source: square pixels, progressive, 8 bits, nothing flagged.
        const MediaInfo plain = MediaInfo::fromJson(
            R"({"streams":[{"index":0,"codec_type":"video","width":1280,"height":720,"sample_aspect_ratio":"1:1",
                "field_order":"progressive","pix_fmt":"yuv420p"}]})");
        QCOMPARE(plain.videoStream, 0);
        QCOMPARE(plain.videoOrdinal, 0);
        QVERIFY(!plain.isAnamorphic() && !plain.isInterlaced() && !plain.isHdr());
        QCOMPARE(plain.bitDepth, 8);
        QCOMPARE(plain.displayWidth(), 1280);
        QVERIFY(!plain.hasTimecode);
        // Without avg_frame_rate the frame rate stays 0, and a progressive field order gives an
        // empty interlacing text.
        QCOMPARE(plain.frameRate, 0.0);
        QVERIFY(plain.interlacing().isEmpty());
    }

    // The frame rate, the flags of secondary sound, and the field order assumed for DV.
    void fromJsonRatesFlagsAndFields()
    {
        const MediaInfo info = MediaInfo::fromJson(R"({"streams":[
            {"index":0,"codec_type":"video","codec_name":"h264","width":1280,"height":720,"avg_frame_rate":"30000/1001"},
            {"index":1,"codec_type":"audio","tags":{"language":"eng"},"disposition":{"comment":1,"visual_impaired":0}},
            {"index":2,"codec_type":"audio","tags":{"language":"eng"},"disposition":{"comment":0,"hearing_impaired":1}},
            {"index":3,"codec_type":"audio","tags":{"language":"eng"},"disposition":{"visual_impaired":1}},
            {"index":4,"codec_type":"audio","tags":{"language":"eng"},"disposition":{"comment":0,"visual_impaired":0,"hearing_impaired":0}}]})");
        // The fraction 30000/1001 is divided out, about 29.97.
        QVERIFY(qAbs(info.frameRate - 29.97) < 0.001);
        QCOMPARE(info.tracks.size(), 4);
        // Any of the comment, hearing_impaired or visual_impaired dispositions set to 1 marks a
        // track as secondary; all of them at 0 leave it as a main track.
        QVERIFY(info.tracks[0].secondary && info.tracks[1].secondary && info.tracks[2].secondary);
        QVERIFY(!info.tracks[3].secondary);
        // English skips the three flagged eng tracks and returns id 3, the only main one.
        QCOMPARE(TrackChoices::index(TrackChoice::English, info.tracks), 3);
        QCOMPARE(TrackChoices::index(TrackChoice::First, info.tracks), 0);

        // Builds a one-stream dvvideo source with the given extra JSON fields spliced into the
        // stream object.
        const auto dv = [](const QByteArray &fields) {
            return MediaInfo::fromJson(
                R"({"streams":[{"index":0,"codec_type":"video","codec_name":"dvvideo",)" + fields + "}]}");
        };
        // DV at 576 or 480 lines with no field order, or an "unknown" one, is assumed bottom field
        // first ("bb"). A stated "tt" or "progressive" is kept.
        QCOMPARE(dv(R"("width":720,"height":576)").interlacing(), QStringLiteral("bb"));
        QCOMPARE(dv(R"("width":720,"height":480,"field_order":"unknown")").interlacing(),
                 QStringLiteral("bb"));
        QCOMPARE(dv(R"("width":720,"height":576,"field_order":"tt")").interlacing(), QStringLiteral("tt"));
        QVERIFY(dv(R"("width":720,"height":576,"field_order":"progressive")").interlacing().isEmpty());
        // DVCPRO HD at 720 lines is progressive.
        QVERIFY(dv(R"("width":960,"height":720)").interlacing().isEmpty());
        // isInterlaced() is false here even though interlacing() gives "bb": the DV assumption
        // changes only interlacing(), not the reported field order.
        QVERIFY(!dv(R"("width":720,"height":576)").isInterlaced());
        // The bottom-first assumption applies to DV only; an MPEG-2 stream of the same size with
        // no field order gets an empty text.
        QCOMPARE(
            MediaInfo::fromJson(
                R"({"streams":[{"index":0,"codec_type":"video","codec_name":"mpeg2video","width":720,"height":576}]})")
                .interlacing(),
            QString());
        // A rate of "0/0" gives 0 rather than a division result.
        QCOMPARE(
            MediaInfo::fromJson(
                R"({"streams":[{"index":0,"codec_type":"video","width":720,"height":576,"avg_frame_rate":"0/0"}]})")
                .frameRate,
            0.0);
    }

    // Qt sets the C library's locale from the user's; a comma-decimal locale must not change the
    // reading of "2.5".
    void fromJsonUnderCommaLocale()
    {
        // setlocale returns null when the locale is not installed, so this check fails instead of
        // silently testing under "C".
        QVERIFY(std::setlocale(LC_ALL, "ru_RU.UTF-8"));
        const MediaInfo info = MediaInfo::fromJson(R"({"format":{"duration":"2.5"}})");
        // The C locale is restored before the comparison, because a failing QCOMPARE returns from
        // the slot and would leave the comma locale in place for the later tests.
        std::setlocale(LC_ALL, "C");
        QCOMPARE(info.duration, 2.5);
    }

    void hugeAndDeepJson()
    {
        QByteArray huge = R"({"format":{"duration":"4"},"streams":[)";
        // 100000 audio entries plus the closing one give 100001 tracks; ids start at 0, so the
        // last id is 100000.
        for (int i = 0; i < 100000; ++i)
            huge += R"({"codec_type":"audio","tags":{"language":"eng"}},)";
        huge += R"({"codec_type":"audio"}]})";
        const MediaInfo big = MediaInfo::fromJson(huge);
        QCOMPARE(big.duration, 4.0);
        QCOMPARE(big.tracks.size(), 100001);
        QCOMPARE(big.tracks.last().id, 100000ll);

        // 100000 nested empty arrays: the result must come back with no duration, like any other
        // unreadable input.
        const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
        const MediaInfo nothing = MediaInfo::fromJson(deep);
        QCOMPARE(nothing.duration, 0.0);
    }
};

// Runs the slots with a QCoreApplication rather than a GUI one. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestMedia)
#include "tst_media.moc"
