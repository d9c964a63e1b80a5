// The check-result window on the bundled faulty sample: every fault and finding listed with
// its severity, the filters, sorting, and a double click going to the photo.
#include <gtest/gtest.h>

#include "gui_support.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QTreeView>
#include <algorithm>

#include "viewer/check_result_model.h"
#include "viewer/check_result_window.h"
#include "viewer/command_table.h"
#include "viewer/main_window.h"
#include "viewer/tree_pane.h"

namespace velview::viewer {
namespace {
using test::Screenshot;
using test::WaitFor;
using velview::test::kSamples;

class CheckResults : public test::ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        Open(kSamples / "r5-sjis");
    }
    CheckResultWindow* OpenResults() {
        window->Action(Cmd::CheckResults)->trigger();
        auto* w = window->findChild<CheckResultWindow*>();
        EXPECT_TRUE(w && w->isVisible());
        return w;
    }
    // The photo (1-based) of each row as shown.
    static std::vector<int> ShownPhotos(CheckResultWindow* w) {
        std::vector<int> photos;
        QAbstractItemModel* m = w->View()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            photos.push_back(m->index(r, 0).data(CheckResultModel::kPhotoRole).toInt());
        return photos;
    }
    int CurrentPhoto() const {
        const auto& s = window->PhotoSequence();
        const int p = window->CurrentPosition();
        return p >= 1 && p <= static_cast<int>(s.size()) ? s[static_cast<std::size_t>(p - 1)] : -1;
    }
};

TEST_F(CheckResults, ListsFaultsAndFindingsFiltersAndSorts) {
    CheckResultWindow* w = OpenResults();
    ASSERT_TRUE(w);
    // 7 record faults (errors), and the findings of check --json on the same sample.
    EXPECT_EQ(w->CountText(), QStringLiteral("エラー 9 件、警告 3 件、注記 14 件（表示 26 件）"));
    // In photo order, the delivery's own at the end; record faults before a photo's findings.
    const std::vector<int> photos = ShownPhotos(w);
    EXPECT_TRUE(std::is_sorted(photos.begin(), photos.end() - 2));
    EXPECT_EQ(photos.back(), 0);
    QAbstractItemModel* m = w->View()->model();
    EXPECT_EQ(m->index(0, CheckResultModel::ColMessage).data().toString(),
              QStringLiteral("P0000001.JPG: 320×240（7.7万画素）は推奨の 100万画素〜300万画素 程度の範囲外です"));
    EXPECT_FALSE(m->index(0, CheckResultModel::ColSeverity).data(Qt::DecorationRole).value<QIcon>().isNull());

    // Families and severities.
    w->FamilyBox(5)->setChecked(false);  // 画像
    EXPECT_EQ(w->CountText(), QStringLiteral("エラー 9 件、警告 3 件、注記 14 件（表示 14 件）"));
    w->SeverityBox()->setCurrentIndex(2);  // エラーだけ
    EXPECT_EQ(m->rowCount(), 9);
    w->FamilyBox(0)->setChecked(false);  // 項目値
    EXPECT_EQ(m->rowCount(), 2);
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(m->index(r, CheckResultModel::ColCode).data().toString(), QStringLiteral("C007"));
    w->FamilyBox(0)->setChecked(true);
    w->FamilyBox(5)->setChecked(true);
    w->SeverityBox()->setCurrentIndex(0);

    // Sorted by severity: the errors first; by line, numbers as numbers.
    w->View()->sortByColumn(CheckResultModel::ColSeverity, Qt::AscendingOrder);
    EXPECT_EQ(m->index(0, CheckResultModel::ColSeverity).data().toString(), QStringLiteral("エラー"));
    EXPECT_EQ(m->index(m->rowCount() - 1, CheckResultModel::ColSeverity).data().toString(), QStringLiteral("注記"));
    w->View()->sortByColumn(CheckResultModel::ColLine, Qt::DescendingOrder);
    EXPECT_EQ(m->index(0, CheckResultModel::ColLine).data().toString(), QStringLiteral("261"));
    w->View()->sortByColumn(CheckResultModel::ColPhoto, Qt::AscendingOrder);
    Screenshot(w, "check-results.png");
}

TEST_F(CheckResults, DoubleClickGoesToThePhotoEvenUnderAnotherNode) {
    CheckResultWindow* w = OpenResults();
    ASSERT_TRUE(w);
    QAbstractItemModel* m = w->View()->model();
    auto rowOf = [&](int photo) {
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data(CheckResultModel::kPhotoRole).toInt() == photo) return r;
        return -1;
    };
    const int row9 = rowOf(9);
    ASSERT_GE(row9, 0);
    emit w->View()->doubleClicked(m->index(row9, CheckResultModel::ColMessage));
    EXPECT_EQ(CurrentPhoto(), 8);

    // Under a tree node that does not list photo 12, the node that does is chosen.
    QTreeView* tree = TreeView();
    const QModelIndexList hits =
        tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("施工状況写真"), 1,
                             Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(hits.isEmpty());
    tree->setCurrentIndex(hits.first());
    Settle();
    const auto& seq = window->PhotoSequence();
    ASSERT_EQ(std::find(seq.begin(), seq.end(), 11), seq.end()) << "photo 12 is not listed under 施工状況写真";
    EXPECT_TRUE(w->GoToPhoto(11));
    WaitFor([&] { return CurrentPhoto() == 11; }, "photo 12 current");

    // Other data: the window checks again by itself.
    window->OpenFolder((kSamples / "r5-clean").string());
    WaitFor([&] { return w->CountText().startsWith(QStringLiteral("エラー 0 件")); }, "the rows of r5-clean");
    EXPECT_EQ(w->CountText(), QStringLiteral("エラー 0 件、警告 2 件、注記 7 件（表示 9 件）"));
}

}  // namespace
}  // namespace velview::viewer
