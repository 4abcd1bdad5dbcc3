/*
 * Parsing goes through std::from_chars, which ignores the process locale, and the QStringView
 * overload only converts to UTF-8 first; sizes are formatted with the fixed Russian interface
 * locale.
 */
#include "numbers.h"

#include <charconv>

namespace Numbers {

std::optional<double> parseDouble(QByteArrayView text)
{
    if (text.isEmpty())
        return std::nullopt;
    const char *first = text.data();
    const char *last = first + text.size();
    // strtod's C-locale syntax allows a leading '+', from_chars does not.
    if (*first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // Trailing text such as "1.5x" leaves end short of last, so a partial parse is rejected.
    if (error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

std::optional<double> parseDouble(QStringView text)
{
    return parseDouble(QByteArrayView(text.toUtf8()));
}

QLocale interfaceLocale()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

QString byteSize(qint64 bytes, const QLocale &locale)
{
    return locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

} // namespace Numbers
