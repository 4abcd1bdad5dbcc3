#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// Where the external tools live. Nothing is cached: every call searches again.
namespace Tools {

// The absolute path of an executable file for `name`: the first of the fixed folders that holds
// one, otherwise what the login shell's `command -v` prints. No value when neither finds one.
std::optional<QString> find(const QString &name);

std::optional<QString> ffmpeg();
std::optional<QString> ffprobe();

// The fixed folders searched before the login shell, in order.
QStringList searchPaths();

// How long the login shell may take before it is killed and taken as "not found".
inline constexpr std::chrono::milliseconds shellTimeout{10000};

// Test seams: other folders and another shell program in place of the fixed ones.
// An empty list / empty text restores the defaults.
void setSearchPathsForTesting(const QStringList &folders);
void setShellForTesting(const QString &program);

} // namespace Tools
