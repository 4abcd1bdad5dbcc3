#pragma once

#include <QString>

// The application as the desktop knows it: the name of its desktop entry (also its icon name,
// its Wayland application id and its name on the session bus).
namespace DesktopEntry {

inline constexpr char id[] = "org.tarnel.Tarnel";

// The desktop entry's file name, "<id>.desktop".
QString fileName();

} // namespace DesktopEntry
