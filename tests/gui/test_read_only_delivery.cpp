// The viewer on a delivery made read-only (as it arrives on a disc): loading, browsing every
// photo with its thumbnails, turning and brightening it, inspecting, reloading and opening
// another delivery write, create, remove or touch nothing in it, also where the rights would
// let it (as root).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <filesystem>

#include "data/pct_info.h"
#include "gui_support.h"
#include "tree_snapshot.h"
#include "viewer/command_table.h"
#include "viewer/main_window.h"
#include "viewer/photo_display.h"
#include "viewer/tree_pane.h"

namespace velview::viewer {
namespace {
namespace fs = std::filesystem;
using test::WaitFor;

const fs::path kSampleDeliveries = fs::path(VELVIEW_SOURCE_DIR) / "samples" / "deliveries";
constexpr fs::perms kWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

void SetWriteRights(const fs::path& root, bool on) {
    const auto how = on ? fs::perm_options::add : fs::perm_options::remove;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        fs::permissions(it->path(), on ? fs::perms::owner_write : kWrite, how);
    fs::permissions(root, on ? fs::perms::owner_write : kWrite, how);
}

// Questions (losing the inspection states on a reload) are answered, and the load problems of
// the sample's deliberate faults taken note of.
class ReadOnlyDeliveryView : public test::ViewerTest {
protected:
    ReadOnlyDeliveryView() : ViewerTest(Messages::Answer) {}
};

TEST_F(ReadOnlyDeliveryView, LoadBrowseEditAndReloadTouchNothing) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const fs::path ro = fs::path(scratch.path().toStdString()) / "ro";
    fs::create_directories(ro);
    for (const char* sample : {"r5-sjis", "csv-vel"})
        fs::copy(kSampleDeliveries / sample, ro / sample, fs::copy_options::recursive);
    SetWriteRights(ro, false);
    const auto before = velview::test::SnapshotTree(ro);

    Open(ro / "r5-sjis");
    WaitForThumbnails();
    ASSERT_FALSE(Sequence().empty());
    for (int position = 1; position <= static_cast<int>(Sequence().size()); ++position) {
        window->SelectPosition(position);
        QApplication::processEvents();
        if (window->Display()->EditsEnabled()) {
            window->Display()->Rotate(true);
            window->Display()->SetBrightness(2);
            WaitFor([&] { return !window->Display()->EditBusy(); }, "the edited photo");
        }
    }
    window->SetInspectionState(InspectionState::Inspected, true);
    window->Action(Cmd::Reload)->trigger();
    Settle();
    WaitForThumbnails();
    window->OpenFolder((ro / "csv-vel").string());
    WaitFor([&] { return !window->Tree()->Busy(); }, "the second delivery to load");
    WaitForThumbnails();

    const auto after = velview::test::SnapshotTree(ro);
    EXPECT_EQ(velview::test::TreeDifferences(before, after), "");
    SetWriteRights(ro, true);
}

}  // namespace
}  // namespace velview::viewer
