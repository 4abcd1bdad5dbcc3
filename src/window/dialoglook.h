#pragma once

#include <QPalette>

// The look of the widget dialogs (the open panels): the window's dark palette on Qt's Fusion
// style, so a panel opened over the window is dark like it, whatever the desktop's theme.
namespace DialogLook {

QPalette palette();

// Sets the Fusion style and the dark palette for every widget of the application.
void apply();

} // namespace DialogLook
