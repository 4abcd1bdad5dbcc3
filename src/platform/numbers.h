#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <optional>

// Number parsing that never depends on the user's locale: the whole text must be one number in
// the C locale's syntax ("." as decimal separator), with no white space and nothing after it.
namespace Numbers {

std::optional<double> parseDouble(QByteArrayView text);
std::optional<double> parseDouble(QStringView text);

} // namespace Numbers
