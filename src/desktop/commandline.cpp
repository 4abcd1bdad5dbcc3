/*
 * Turns the program's arguments into a Parsed result: what to do (help, version, the preset list,
 * a batch, or the plain start), the named items as their original bytes, the text to print, and a
 * batch's checked options. Each option is a function-local static, so parse, the help and the
 * batch-only check all refer to one object, and the entries of batchOptions can be compared by
 * address. parse runs first; answer then prints the text of the actions that end at once and gives
 * the exit status, leaving Run and Batch to the caller.
 */
#include "commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include "preset.h"

#include <algorithm>

#include <cstdio>

namespace CommandLine {

namespace {

// Built once on first use; the returned reference stays valid for the whole program, which the
// pointer list and the parser's isSet lookups rely on.
const QCommandLineOption &helpOption()
{
    static const QCommandLineOption option({QStringLiteral("h"), QStringLiteral("help")},
                                           QStringLiteral("показать эту справку и выйти"));
    return option;
}

const QCommandLineOption &versionOption()
{
    static const QCommandLineOption option({QStringLiteral("v"), QStringLiteral("version")},
                                           QStringLiteral("показать версию и выйти"));
    return option;
}

const QCommandLineOption &batchOption()
{
    // No description: the help lists the batch options in its own hand-written lines instead.
    static const QCommandLineOption option(QStringLiteral("batch"));
    return option;
}

const QCommandLineOption &presetOption()
{
    // Takes a value: the empty second argument leaves the description out, and "ID" is its value
    // name, which the missing-value check in parse looks for.
    static const QCommandLineOption option(QStringLiteral("preset"), QString(), QStringLiteral("ID"));
    return option;
}

const QCommandLineOption &trackOption()
{
    static const QCommandLineOption option(QStringLiteral("track"), QString(), QStringLiteral("first|rus|eng"));
    return option;
}

const QCommandLineOption &outputOption()
{
    static const QCommandLineOption option(QStringLiteral("output"), QString(), QStringLiteral("ПАПКА"));
    return option;
}

const QCommandLineOption &jobsOption()
{
    static const QCommandLineOption option(QStringLiteral("jobs"), QString(), QStringLiteral("N|auto"));
    return option;
}

const QCommandLineOption &jsonOption()
{
    static const QCommandLineOption option(QStringLiteral("json"));
    return option;
}

const QCommandLineOption &listPresetsOption()
{
    static const QCommandLineOption option(QStringLiteral("list-presets"));
    return option;
}

// The options of a batch (--batch itself first).
const QList<const QCommandLineOption *> &batchOptions()
{
    // --batch must stay in this list: parse skips it by address when refusing batch-only options,
    // and the missing-value check passes over it because it has no value name.
    static const QList<const QCommandLineOption *> options{&batchOption(), &presetOption(), &trackOption(),
                                                           &outputOption(), &jobsOption(), &jsonOption()};
    return options;
}

QString dashed(const QString &name)
{
    // One-letter names get one dash, others two: "h" gives "-h", "help" gives "--help".
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// The names of an option as the help lists them: "-h, --help".
QString shownNames(const QCommandLineOption &option)
{
    QStringList names;
    for (const QString &name : option.names())
        names << dashed(name);
    return names.join(QStringLiteral(", "));
}

} // namespace

// QCommandLineParser takes the first entry of its list as the program's name, hence the leading
// "tarnel"; the argc/argv overload drops argv[0] for the same reason.
Parsed parse(const QList<QByteArray> &arguments)
{
    // The parser sees every byte as one Latin-1 character: option names are ASCII and match as
    // they are, and the other arguments convert back to exactly the bytes they were.
    QStringList list{QStringLiteral("tarnel")};
    for (const QByteArray &argument : arguments)
        list << QString::fromLatin1(argument);

    QCommandLineParser parser;
    // Lets "-hv" stand for "-h -v".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.addOption(helpOption());
    parser.addOption(versionOption());
    for (const QCommandLineOption *option : batchOptions())
        parser.addOption(*option);
    parser.addOption(listPresetsOption());

    Parsed parsed;
    // Every error path returns through this: the action becomes Error, any items collected so far
    // are dropped, and the text points to --help; it returns a copy of parsed.
    const auto fail = [&parsed](const QString &what) {
        parsed.action = Action::Error;
        parsed.items.clear();
        parsed.text = QStringLiteral("tarnel: %1 (справка: tarnel --help)").arg(what);
        return parsed;
    };
    if (!parser.parse(list)) {
        const QStringList unknown = parser.unknownOptionNames();
        QString what;
        if (!unknown.isEmpty()) {
            // The parser reports names without dashes, so dashed puts them back: "--foo" comes
            // back as "foo" and is shown as "--foo". toLatin1 restores the original bytes, which
            // fromLocal8Bit then reads in the locale's encoding, so a non-ASCII name prints as
            // typed.
            what = QStringLiteral("неизвестный параметр «%1»")
                       .arg(QString::fromLocal8Bit(dashed(unknown.first()).toLatin1()));
        } else {
            // The parser's other mistakes: a value given to an option that takes none
            // ("--help=yes"), and an option that takes one given last, without it.
            for (const QString &argument : std::as_const(list)) {
                // Everything after "--" is positional, so an "=" there is not a mistake.
                if (argument == QLatin1String("--"))
                    break;
                // Only the first "--name=value" before "--" is named: "tarnel --help=yes" reports
                // «--help».
                if (what.isEmpty() && argument.startsWith(QLatin1String("--")) && argument.contains(QLatin1Char('=')))
                    what = QStringLiteral("параметр «%1» не принимает значения")
                               .arg(argument.left(argument.indexOf(QLatin1Char('='))));
            }
            // list always starts with the program name, so more than one entry means an argument
            // was given; "tarnel --batch --jobs" ends on "--jobs", a value-taking option with
            // nothing after it, and gets the missing-value message.
            if (what.isEmpty() && list.size() > 1) {
                for (const QCommandLineOption *option : batchOptions())
                    if (!option->valueName().isEmpty() && list.last() == dashed(option->names().first()))
                        what = QStringLiteral("у параметра «%1» нет значения").arg(list.last());
            }
            // Any other parser failure gets this general message.
            if (what.isEmpty())
                what = QStringLiteral("неверная командная строка");
        }
        return fail(what);
    }
    // Each character held exactly one byte, so toLatin1 gives back the bytes the item came in as.
    for (const QString &item : parser.positionalArguments())
        parsed.items << item.toLatin1();
    // Help, then version, then the preset list win over everything else, batch options included:
    // "tarnel --jobs 9 --help" prints the help with no error.
    if (parser.isSet(helpOption())) {
        parsed.action = Action::Help;
        parsed.text = helpText();
        return parsed;
    }
    if (parser.isSet(versionOption())) {
        parsed.action = Action::Version;
        parsed.text = versionText();
        return parsed;
    }
    if (parser.isSet(listPresetsOption())) {
        parsed.action = Action::ListPresets;
        parsed.text = presetListText();
        return parsed;
    }

    // A value given twice: the last one holds, as with most tools.
    const auto value = [&parser](const QCommandLineOption &option) { return parser.values(option).last(); };
    const bool batch = parser.isSet(batchOption());
    // Without --batch, any batch option is an error; --batch itself is skipped by comparing
    // addresses.
    for (const QCommandLineOption *option : batchOptions()) {
        if (!batch && option != &batchOption() && parser.isSet(*option))
            return fail(QStringLiteral("параметр «%1» действует только вместе с --batch")
                            .arg(dashed(option->names().first())));
    }
    // A plain start: parsed keeps the action a default Parsed has, together with the items.
    if (!batch)
        return parsed;

    BatchOptions &options = parsed.batch;
    // The default preset holds unless --preset names another.
    options.presetId = Presets::defaultPreset().id;
    if (parser.isSet(presetOption())) {
        const QString id = value(presetOption());
        // The id must equal one preset's id exactly; a near match is refused with a pointer to
        // --list-presets.
        const bool known = std::any_of(Presets::all().cbegin(), Presets::all().cend(),
                                       [&id](const Preset &preset) { return preset.id == id; });
        if (!known)
            return fail(QStringLiteral("нет пресета «%1» (список: tarnel --list-presets)")
                            .arg(QString::fromLocal8Bit(id.toLatin1())));
        options.presetId = id;
    }
    if (parser.isSet(trackOption())) {
        const QString track = value(trackOption());
        // Only these three exact words are taken, so "RUS" or "russian" fails.
        if (track == QLatin1String("first"))
            options.track = TrackChoice::First;
        else if (track == QLatin1String("rus"))
            options.track = TrackChoice::Russian;
        else if (track == QLatin1String("eng"))
            options.track = TrackChoice::English;
        else
            return fail(QStringLiteral("дорожка «%1» не из first, rus, eng")
                            .arg(QString::fromLocal8Bit(track.toLatin1())));
    }
    if (parser.isSet(outputOption())) {
        // Kept as the original bytes; an empty value, as in "--output=", fails below.
        options.outputPath = value(outputOption()).toLatin1();
        if (options.outputPath.isEmpty())
            return fail(QStringLiteral("у параметра «--output» пустое значение"));
    }
    if (parser.isSet(jobsOption())) {
        const QString jobs = value(jobsOption());
        bool number = false;
        // toInt sets number only when the whole value reads as an integer, so "4x" fails the check
        // below.
        const int n = jobs.toInt(&number);
        // "auto" is stored as 0. A number must lie in 1…maxJobs and have no leading "+", which
        // toInt would otherwise accept: "4" gives 4, while "+4" and "0" fail.
        if (jobs == QLatin1String("auto"))
            options.jobs = 0;
        else if (number && n >= 1 && n <= maxJobs && !jobs.startsWith(QLatin1Char('+')))
            options.jobs = n;
        else
            return fail(QStringLiteral("«--jobs» ждёт число от 1 до %1 или auto, а не «%2»")
                            .arg(maxJobs)
                            .arg(QString::fromLocal8Bit(jobs.toLatin1())));
    }
    options.json = parser.isSet(jsonOption());
    // Items are checked last, so a bad option is reported before a missing file.
    if (parsed.items.isEmpty())
        return fail(QStringLiteral("для --batch не названо ни одного файла или папки"));
    parsed.action = Action::Batch;
    return parsed;
}

Parsed parse(int argc, char **argv)
{
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    return parse(arguments);
}

int answer(const Parsed &parsed)
{
    // The text is converted to the locale's encoding before it is printed.
    const QByteArray text = parsed.text.toLocal8Bit();
    switch (parsed.action) {
    case Action::Help:
    case Action::Version:
    case Action::ListPresets:
        // fputs adds no newline: each of these texts ends with one of its own.
        std::fputs(text.constData(), stdout);
        // A write that cannot be flushed gives status 1 instead of 0, so the loss of the output is
        // not hidden.
        return std::fflush(stdout) == 0 ? 0 : 1;
    case Action::Error:
        // Error texts carry no newline of their own, so one is added here.
        std::fprintf(stderr, "%s\n", text.constData());
        return usageError;
    // Nothing is printed for these: the caller acts on them itself, and 0 here only means answer
    // had nothing to do.
    case Action::Run:
    case Action::Batch:
        break;
    }
    return 0;
}

QString helpText()
{
    QString options;
    // The -20 pads each names column to 20 characters, left-aligned; with two spaces on each side
    // the descriptions start at the same column as the hand-written lines below.
    for (const QCommandLineOption *option : {&helpOption(), &versionOption()})
        options += QStringLiteral("  %1  %2\n").arg(shownNames(*option), -20).arg(option->description());
    // The --list-presets option carries no description, so its line is written here by hand, as is
    // the line for "--".
    options += QStringLiteral("  %1  %2\n")
                   .arg(QStringLiteral("--list-presets"), -20)
                   .arg(QStringLiteral("показать пресеты (код, название, формат) и выйти"));
    options += QStringLiteral("  %1  %2\n")
                   .arg(QStringLiteral("--"), -20)
                   .arg(QStringLiteral("дальше только файлы и папки, даже с «-» в начале"));
    return QStringLiteral(
               "Использование: tarnel [ПАРАМЕТР]… [ФАЙЛ | ПАПКА | URL]…\n"
               "       tarnel --batch [ПАРАМЕТР]… ФАЙЛ | ПАПКА | URL…\n"
               "\n"
               "Tarnel — конвертер видео. Открывает окно и добавляет в его список названные\n"
               "файлы и папки (из папок — все видео- и аудиофайлы внутри), как при\n"
               "перетаскивании. Если окно Tarnel уже открыто, файлы добавляются в него,\n"
               "и оно выходит на передний план.\n"
               "\n"
               "Аргументы:\n"
               "  ФАЙЛ, ПАПКА           путь к файлу или папке: абсолютный или от текущей папки\n"
               "  URL                   адрес файла или папки вида file:///путь\n"
               "\n"
               "Параметры:\n") +
           options +
           QStringLiteral(
               "\n"
               "Пакетный режим — конвертация без окна (для терминала, скриптов и серверов;\n"
               "ни дисплей, ни сеанс рабочего стола не нужны):\n"
               "  --batch               сконвертировать названные файлы и папки и выйти\n"
               "  --preset ID           пресет по его коду (по умолчанию columbus)\n"
               "  --track first|rus|eng звуковая дорожка: первая, русская или английская\n"
               "                        (по умолчанию первая)\n"
               "  --output ПАПКА        куда сохранять готовые файлы (по умолчанию — в папку\n"
               "                        «Tarnel Converted» рядом с каждым исходным файлом)\n"
               "  --jobs N|auto         сколько файлов конвертировать одновременно\n"
               "                        (по умолчанию 1; auto — по числу ядер и пресету)\n"
               "  --json                вместо текста — по объекту JSON в строке на каждое\n"
               "                        событие: start, progress, done, failed, cancelled,\n"
               "                        warning, stopping, summary\n"
               "\n"
               "В терминале у каждого идущего файла своя строка с ходом работы, в конце —\n"
               "итог и причина каждой ошибки; без терминала — строка на каждое событие.\n"
               "Если на диске места меньше, чем могут занять результаты, конвертируются те\n"
               "файлы, что помещаются (по порядку), а вопрос окна печатается предупреждением.\n"
               "Ctrl+C останавливает, как кнопка «Остановить»: недоделанные файлы удаляются;\n"
               "второй Ctrl+C в течение 2 с завершает сразу (остатки уберёт следующий запуск).\n"
               "\n"
               "Пример: tarnel --batch --preset mp4_720 --output ~/Готовое ~/Видео/Сезон1\n"
               "\n"
               "Состояние выхода: 0 — всё сконвертировано, 1 — что-то не получилось,\n"
               "2 — ошибка в командной строке, 130 — прервано (Ctrl+C).\n"
               "Подробнее: man tarnel\n");
}

QString presetListText()
{
    QString text;
    // One line per preset: id, name and subtitle separated by tabs, so a script can split them.
    for (const Preset &preset : Presets::all())
        text += QStringLiteral("%1\t%2\t%3\n").arg(preset.id, preset.name, preset.subtitle);
    return text;
}

QString versionText()
{
    // TARNEL_VERSION is joined to the literal at compile time, so it has to be a string literal.
    return QStringLiteral("tarnel " TARNEL_VERSION "\n"
                          "Copyright © 2026 Tarnel developers\n"
                          "Лицензия GPLv3+: GNU GPL версии 3 или более поздней,\n"
                          "<https://www.gnu.org/licenses/gpl.html>.\n"
                          "Это свободная программа: её можно изменять и распространять.\n"
                          "Никаких гарантий в пределах, допустимых законом.\n");
}

} // namespace CommandLine
