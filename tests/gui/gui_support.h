// Helpers of the viewer's tests.
#pragma once

#include <functional>

class QWidget;

namespace velview::viewer::test {

// The picture of a widget as docs/screenshots holds it: saved there when
// VELVIEW_SCREENSHOT_DIR names a folder, and always compared in size with the committed
// picture of that name, so that a picture gone stale after a change of the window fails.
void Screenshot(QWidget* w, const char* name);

// Processes events until `done` or `ms` milliseconds have passed.
void WaitFor(const std::function<bool()>& done, int ms = 10000);

}  // namespace velview::viewer::test
