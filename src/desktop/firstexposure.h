#pragma once

#include <functional>

class QWindow;

// Runs `action` once `window` is on the screen: at once when it already is exposed, else from
// the event that first exposes it. Nothing runs when the window goes first.
void whenExposed(QWindow *window, std::function<void()> action);
