#include "gui_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QWidget>
#include <cstdlib>
#include <filesystem>

namespace velview::viewer::test {
namespace fs = std::filesystem;

void Screenshot(QWidget* w, const char* name) {
    QApplication::processEvents();
    const QImage picture = w->grab().toImage();
    const fs::path committed = fs::path(VELVIEW_SOURCE_DIR) / "docs" / "screenshots" / name;
    if (const char* dir = std::getenv("VELVIEW_SCREENSHOT_DIR"); dir && *dir) {
        picture.save(QString::fromStdString((fs::path(dir) / name).string()));
        return;
    }
    if (!fs::exists(committed)) {
        ADD_FAILURE() << "docs/screenshots/" << name << " is missing: make it with VELVIEW_SCREENSHOT_DIR (README)";
        return;
    }
    const QSize kept = QImageReader(QString::fromStdString(committed.string())).size();
    EXPECT_TRUE(kept == picture.size()) << "docs/screenshots/" << name << " is " << kept.width() << "x" << kept.height()
                                        << ", the window now " << picture.width() << "x" << picture.height()
                                        << ": make it again with VELVIEW_SCREENSHOT_DIR (README)";
}

void WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace velview::viewer::test
