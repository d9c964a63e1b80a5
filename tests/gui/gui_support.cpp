#include "gui_support.h"

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "common/ext_registry.h"
#include "data/ei_control.h"
#include "data/pct_info.h"
#include "ent/current_standard.h"
#include "exchange/inspection_store.h"
#include "viewer/photo_display.h"
#include "viewer/qt_text.h"
#include "viewer/thumbnail_provider.h"
#include "viewer/tree_pane.h"
#include "viewer/zoom_view.h"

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

void PdfPageScreenshot(const char* pdf, int page, const char* name) {
    const fs::path png = fs::temp_directory_path() / ("velview-page-" + std::to_string(::getpid()));
    const std::string cmd = "pdftoppm -r 72 -png -singlefile -f " + std::to_string(page) + " -l " +
                            std::to_string(page) + " '" + pdf + "' '" + png.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    QImage picture(QString::fromStdString(png.string() + ".png"));
    fs::remove(png.string() + ".png");
    ASSERT_FALSE(picture.isNull());
    const fs::path committed = fs::path(VELVIEW_SOURCE_DIR) / "docs" / "screenshots" / name;
    if (const char* dir = std::getenv("VELVIEW_SCREENSHOT_DIR"); dir && *dir) {
        picture.save(QString::fromStdString((fs::path(dir) / name).string()));
        return;
    }
    ASSERT_TRUE(fs::exists(committed)) << "docs/screenshots/" << name
                                       << " is missing: make it with VELVIEW_SCREENSHOT_DIR (README)";
    EXPECT_EQ(QImageReader(QString::fromStdString(committed.string())).size(), picture.size())
        << "docs/screenshots/" << name << " has changed size: make it again with VELVIEW_SCREENSHOT_DIR (README)";
}

bool WaitFor(const std::function<bool()>& done, const char* what, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() >= ms) {
            ADD_FAILURE() << "gave up waiting after " << ms << " ms for: " << what;
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QApplication::processEvents();
    return true;
}

void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(edit, &e);
}

void ViewerTest::SetUp() {
    // No test finds inspection data another one left.
    std::error_code ec;
    fs::remove_all(InspectionStoreFolder(), ec);
    TExtRegistry("frmViewer").DeleteValue("AutoSaveInspection");
    if (messages_ == Messages::Fail) {
        SetMessageHandler([](MessageKind, const std::string& text) {
            ADD_FAILURE() << "unexpected message: " << text;
            return true;
        });
    } else {
        SetMessageHandler([](MessageKind, const std::string&) { return true; });
    }
    // Each test is asked afresh whether a delivery's own standard should be used.
    TExtRegistry("frmViewer").DeleteValue("AplStdAnswered");
    // The samples name the 令和5年3月 guideline; that standard is in use, as it would be after
    // the first of them was opened.
    const TEntTypeList list = runtime.StandardList();
    CurrentStandard() = list.At(list.IndexOfId("000C00R5"));
}

void ViewerTest::TearDown() {
    SetMessageHandler([](MessageKind, const std::string&) { return true; });
    if (window) {
        // Nothing to lose: closing asks nothing.
        TPctStateList::Instance().Clear();
        window->close();
    }
    window.reset();
    SetMessageHandler(nullptr);
}

void ViewerTest::Open(const fs::path& folder) {
    TPctStateList::Instance().Clear();
    window = std::make_unique<MainWindow>(runtime, DataControl(), folder.string());
    window->resize(1280, 860);
    window->show();
    window->setWindowState(Qt::WindowNoState);
    window->resize(1280, 860);
    WaitFor([&] { return !window->Tree()->Folder().empty() && !window->Tree()->Busy(); }, "the delivery to load");
}

void ViewerTest::Settle() {
    WaitFor([&] { return !window->Tree()->Busy() && !window->Tree()->SelectionPending(); },
            "the tree to handle its selection");
}

void ViewerTest::WaitForThumbnails() {
    WaitFor([&] { return window->Thumbnails()->QueuedCount() == 0 && window->Display()->Canvas()->Ready(); },
            "the thumbnails and the photo shown");
}

void ViewerTest::ShowPhoto(int photo) {
    const auto& seq = window->PhotoSequence();
    const auto at = std::find(seq.begin(), seq.end(), photo);
    ASSERT_NE(at, seq.end());
    window->SelectPosition(static_cast<int>(at - seq.begin()) + 1);
}

QTreeView* ViewerTest::TreeView() const { return window->Tree()->TreeView(); }

}  // namespace velview::viewer::test
