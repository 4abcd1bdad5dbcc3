/*
 * Builds the desktop entry's file name by appending ".desktop" to the Latin-1 id.
 */
#include "desktopentry.h"

QString DesktopEntry::fileName()
{
    return QString::fromLatin1(id) + QStringLiteral(".desktop");
}
