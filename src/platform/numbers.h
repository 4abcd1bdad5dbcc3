#pragma once

#include <QByteArrayView>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

// Number parsing that never depends on the user's locale: the whole text must be one number in
// the C locale's syntax ("." as decimal separator), with no white space and nothing after it.
namespace Numbers {

std::optional<double> parseDouble(QByteArrayView text);
std::optional<double> parseDouble(QStringView text);

// The locale of the interface's texts: Russian, whatever the system's locale is, so that sizes
// read "3,0 МБ" beside the Russian words.
QLocale interfaceLocale();

// A short size with decimal units ("12,3 МБ").
QString byteSize(qint64 bytes, const QLocale &locale = interfaceLocale());

} // namespace Numbers
