#include "commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>

namespace CommandLine {

namespace {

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

QString dashed(const QString &name)
{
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

Parsed parse(const QList<QByteArray> &arguments)
{
    // The parser sees every byte as one Latin-1 character: option names are ASCII and match as
    // they are, and the other arguments convert back to exactly the bytes they were.
    QStringList list{QStringLiteral("tarnel")};
    for (const QByteArray &argument : arguments)
        list << QString::fromLatin1(argument);

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.addOption(helpOption());
    parser.addOption(versionOption());

    Parsed parsed;
    if (!parser.parse(list)) {
        parsed.action = Action::Error;
        const QStringList unknown = parser.unknownOptionNames();
        QString what;
        if (!unknown.isEmpty()) {
            what = QStringLiteral("неизвестный параметр «%1»")
                       .arg(QString::fromLocal8Bit(dashed(unknown.first()).toLatin1()));
        } else {
            // The only other mistake the parser knows: a value given to an option that takes
            // none ("--help=yes").
            for (const QString &argument : std::as_const(list)) {
                if (argument == QLatin1String("--"))
                    break;
                if (what.isEmpty() && argument.startsWith(QLatin1String("--")) && argument.contains(QLatin1Char('=')))
                    what = QStringLiteral("параметр «%1» не принимает значения")
                               .arg(argument.left(argument.indexOf(QLatin1Char('='))));
            }
            if (what.isEmpty())
                what = QStringLiteral("неверная командная строка");
        }
        parsed.text = QStringLiteral("tarnel: %1 (справка: tarnel --help)").arg(what);
        return parsed;
    }
    if (parser.isSet(helpOption())) {
        parsed.action = Action::Help;
        parsed.text = helpText();
    } else if (parser.isSet(versionOption())) {
        parsed.action = Action::Version;
        parsed.text = versionText();
    }
    for (const QString &item : parser.positionalArguments())
        parsed.items << item.toLatin1();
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
    const QByteArray text = parsed.text.toLocal8Bit();
    switch (parsed.action) {
    case Action::Help:
    case Action::Version:
        std::fputs(text.constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case Action::Error:
        std::fprintf(stderr, "%s\n", text.constData());
        return usageError;
    case Action::Run:
        break;
    }
    return 0;
}

QString helpText()
{
    QString options;
    for (const QCommandLineOption *option : {&helpOption(), &versionOption()})
        options += QStringLiteral("  %1  %2\n").arg(shownNames(*option), -16).arg(option->description());
    options += QStringLiteral("  %1  %2\n")
                   .arg(QStringLiteral("--"), -16)
                   .arg(QStringLiteral("дальше только файлы и папки, даже если имя начинается с «-»"));
    return QStringLiteral(
               "Использование: tarnel [ПАРАМЕТР]… [ФАЙЛ | ПАПКА | URL]…\n"
               "\n"
               "Tarnel — конвертер видео. Открывает окно и добавляет в его список названные\n"
               "файлы и папки (из папок — все видео- и аудиофайлы внутри), как при\n"
               "перетаскивании. Если окно Tarnel уже открыто, файлы добавляются в него,\n"
               "и оно выходит на передний план.\n"
               "\n"
               "Аргументы:\n"
               "  ФАЙЛ, ПАПКА       путь к файлу или папке: абсолютный или от текущей папки\n"
               "  URL               адрес файла или папки вида file:///путь\n"
               "\n"
               "Параметры:\n") +
           options +
           QStringLiteral("\n"
                          "Состояние выхода: 0 — успешно, 2 — ошибка в командной строке.\n"
                          "Подробнее: man tarnel\n");
}

QString versionText()
{
    return QStringLiteral("tarnel " TARNEL_VERSION "\n"
                          "Copyright © 2026 Tarnel developers\n"
                          "Лицензия GPLv3+: GNU GPL версии 3 или более поздней,\n"
                          "<https://www.gnu.org/licenses/gpl.html>.\n"
                          "Это свободная программа: её можно изменять и распространять.\n"
                          "Никаких гарантий в пределах, допустимых законом.\n");
}

} // namespace CommandLine
