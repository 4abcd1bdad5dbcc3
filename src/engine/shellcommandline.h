#pragma once

#include <QString>
#include <QStringList>

// `program` and `arguments` as one line a POSIX shell runs unchanged: each word that holds
// anything but letters, digits and -_./:=+,@% is put in single quotes.
QString shellCommandLine(const QString &program, const QStringList &arguments);
