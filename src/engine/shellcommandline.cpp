/*
 * Joins a program and its arguments into one shell line, leaving plain words as they are and
 * wrapping every other word in single quotes.
 */
#include "shellcommandline.h"

#include <algorithm>

QString shellCommandLine(const QString &program, const QStringList &arguments)
{
    const auto quotedWord = [](const QString &word) -> QString {
        if (word.isEmpty())
            return QStringLiteral("''");
        // Only ASCII letters and digits count as plain, so a word with non-ASCII letters is
        // quoted.
        const bool plain = std::all_of(word.begin(), word.end(), [](QChar c) {
            return (c.isLetterOrNumber() && c.unicode() < 128) || QStringLiteral("-_./:=+,@%").contains(c);
        });
        if (plain)
            return word;
        QString inner = word;
        // An embedded quote closes the quoting, adds an escaped quote and reopens it: it's becomes
        // 'it'\''s'.
        inner.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
        return QLatin1Char('\'') + inner + QLatin1Char('\'');
    };
    QStringList words{quotedWord(program)};
    for (const QString &argument : arguments)
        words << quotedWord(argument);
    return words.join(QLatin1Char(' '));
}
