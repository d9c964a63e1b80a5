// A window's placement in the settings store ("WinPos" under its section), for the windows
// that remember where they were.
#pragma once

class QWidget;

namespace velview::viewer {

// Restores the placement stored for the section; false (nothing changed) when none is, or
// when it would put the window off every screen.
bool RestorePlacement(QWidget* window, const char* section);
void SavePlacement(const QWidget* window, const char* section);

}  // namespace velview::viewer
