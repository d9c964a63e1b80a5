// The standard selection dialog and the standard dialog, driven as a user would through the
// main window's command: choosing, creating, editing, deleting and importing a standard, the
// panes following the change, and the offer of the delivery's own standard.
#include <gtest/gtest.h>

#include "gui_support.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "common/ext_registry.h"
#include "common/text_encoding.h"
#include "data/ei_control.h"
#include "data/field_index.h"
#include "data/pct_checks.h"
#include "ent/current_standard.h"
#include "ent/standard_file.h"
#include "ent/user_standards.h"
#include "viewer/check_result_model.h"
#include "viewer/check_result_window.h"
#include "viewer/command_table.h"
#include "viewer/dialog_runner.h"
#include "viewer/filter_panel.h"
#include "viewer/info_grid.h"
#include "viewer/info_pane.h"
#include "viewer/main_window.h"
#include "viewer/qt_text.h"
#include "viewer/standard_dialog.h"
#include "viewer/standard_select_dialog.h"
#include "viewer/tree_pane.h"

namespace velview::viewer {
namespace {
using test::Screenshot;
using test::WaitFor;
namespace fs = std::filesystem;
using velview::test::kSamples;

const QColor kPink(0xFF, 0xBB, 0xBB);
// 工種区分予備 in the photo items of edition 5 (optional in the built-in standards).
constexpr int kWorkSpareItem = 10;

// Every message, question and choice is recorded and answered by the test; the dialogs run
// through the test's runner instead of waiting for a person.
class StandardsTest : public test::ViewerTest {
protected:
    StandardsTest() : ViewerTest(Messages::Answer) {}
    void SetUp() override {
        // A settings store of the test's own: the user's standards and choices start empty.
        ASSERT_TRUE(store.isValid());
        SetSettingsStoreFolder(store.path().toStdString() + "/Lumora");
        ViewerTest::SetUp();
        SetMessageHandler([this](MessageKind kind, const std::string& text) {
            told.emplace_back(kind, text);
            return kind != MessageKind::Question || answerYes;
        });
        SetChoiceHandler([this](const std::string& text, const std::vector<std::string>& buttons) {
            told.emplace_back(MessageKind::Question, text);
            if (choices.empty()) {
                ADD_FAILURE() << "unexpected choice: " << text;
                return -1;
            }
            const int c = choices.front();
            choices.erase(choices.begin());
            EXPECT_LT(c, static_cast<int>(buttons.size()));
            return c;
        });
        SetModalRunner([this](QDialog& d) {
            if (auto* select = dynamic_cast<StandardSelectDialog*>(&d)) {
                if (!inSelect) {
                    ADD_FAILURE() << "the selection dialog was not expected";
                    return int(QDialog::Rejected);
                }
                inSelect(*select);
            } else if (auto* edit = dynamic_cast<StandardDialog*>(&d)) {
                if (!inEdit) {
                    ADD_FAILURE() << "the standard dialog was not expected";
                    return int(QDialog::Rejected);
                }
                inEdit(*edit);
            } else {
                ADD_FAILURE() << "an unexpected dialog: " << d.windowTitle().toStdString();
                d.reject();
            }
            return d.result();
        });
    }
    void TearDown() override {
        SetModalRunner({});
        SetChoiceHandler({});
        SetFileChooser({});
        ViewerTest::TearDown();
        SetSettingsStoreFolder({});
    }
    // Runs "適用基準（案）選択" with `drive` acting in the dialog.
    void RunSelection(std::function<void(StandardSelectDialog&)> drive) {
        inSelect = [drive](StandardSelectDialog& d) {
            d.show();
            drive(d);
            if (d.isVisible()) d.reject();
        };
        window->Action(Cmd::Standard)->trigger();
        inSelect = nullptr;
    }
    static void SelectId(StandardSelectDialog& d, const TEntTypeList& list, const char* id) {
        const int entry = list.IndexOfId(id);
        for (int r = 0; r < d.Grid()->rowCount(); ++r) {
            d.SelectRow(r);
            if (d.SelectedEntry() == entry) return;
        }
        ADD_FAILURE() << id << " is not shown";
    }
    std::vector<std::string> Told(MessageKind kind) const {
        std::vector<std::string> texts;
        for (const auto& [k, t] : told)
            if (k == kind) texts.push_back(t);
        return texts;
    }
    InfoPane::ShownRow Row(const QString& label) const {
        for (const auto& r : window->InformationPane()->Rows())
            if (r.label == label) return r;
        ADD_FAILURE() << "no row " << label.toStdString();
        return {};
    }
    std::string StoredUserList() const {
        TExtRegistry reg("frmViewer");
        return reg.ReadBinaryString("ETStringsG", "", static_cast<std::size_t>(reg.ReadInteger("ETLengthG", 0)));
    }

    QTemporaryDir store;
    std::vector<std::pair<MessageKind, std::string>> told;
    std::vector<int> choices;
    bool answerYes = true;
    std::function<void(StandardSelectDialog&)> inSelect;
    std::function<void(StandardDialog&)> inEdit;
};

TEST_F(StandardsTest, TheListShowsItsGroupsAndTheRowInUse) {
    Open(kSamples / "r5-sjis");
    RunSelection([&](StandardSelectDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("適用基準（案）選択"));
        EXPECT_EQ(d.Filter().group, 0);
        ASSERT_GE(d.InUseRow(), 0);
        QTableWidgetItem* number = d.Grid()->item(d.InUseRow(), 0);
        EXPECT_EQ(number->text(), QStringLiteral("[%1]").arg(d.InUseRow() + 1));
        EXPECT_EQ(number->foreground().color(), QColor(200, 0, 0));
        EXPECT_EQ(d.Grid()->item(d.InUseRow(), 1)->text(), QStringLiteral("国土交通省"));
        EXPECT_EQ(d.Grid()->item(d.InUseRow(), 2)->text(), QStringLiteral("令和5年3月版"));
        EXPECT_EQ(d.InUseText(), QStringLiteral("国土交通省[令和5年3月版]"));
        EXPECT_EQ(d.GuidanceText(), QStringLiteral("この工事に適用する適用基準（案）を選択してください。"));
        EXPECT_FALSE(d.Command("actRegister")->isVisible()) << "the standard in use is listed";
        const int all = d.Grid()->rowCount();
        d.SetFilter({0, -1, -1, true});
        EXPECT_LT(d.Grid()->rowCount(), all) << "older editions hidden";
        EXPECT_EQ(d.Grid()->item(0, 2)->text(), QStringLiteral("令和5年3月版"));
        // A prefecture: district, then field, then its own standards and the national ones.
        d.SetFilter({2, -1, -1, false});
        EXPECT_EQ(d.GuidanceText(), QStringLiteral("「地区」を選択してください。"));
        EXPECT_EQ(d.Grid()->item(0, 1)->text(), QStringLiteral("（該当項目なし）"));
        EXPECT_FALSE(d.Command("actChoose")->isEnabled());
        d.SetFilter({2, 4, 0, false});
        EXPECT_EQ(d.Grid()->item(0, 1)->text(), QStringLiteral("福井県"));
        bool blue = false;
        for (int r = 0; r < d.Grid()->rowCount(); ++r)
            if (d.Grid()->item(r, 0)->background().color() == QColor(204, 232, 255)) blue = true;
        EXPECT_TRUE(blue) << "the national standards follow on light blue";
        ASSERT_GE(d.InUseRow(), 0) << "the national standard in use is among them";
        EXPECT_EQ(d.Grid()->item(d.InUseRow(), 0)->text(), QStringLiteral("[%1]").arg(d.InUseRow() + 1));
        d.SelectRow(0);  // the row in use shows red
        Screenshot(&d, "standard-select.png");
    });
    EXPECT_EQ(CurrentStandard().id, "000C00R5") << "closed without a choice";
}

// A choice: refused for data of another edition; otherwise asked, made current, stored, and
// followed by title and status bar.
TEST_F(StandardsTest, ChoosingAStandardIsCheckedAgainstTheDataAndRemembered) {
    Open(kSamples / "r5-sjis");
    TEntTypeList list = runtime.StandardList();
    QSignalSpy changed(window.get(), &MainWindow::StandardChanged);
    RunSelection([&](StandardSelectDialog& d) {
        SelectId(d, list, "000C0018");  // edition 4: not for this edition-5 delivery
        d.Choose();
        EXPECT_TRUE(d.isVisible());
        SelectId(d, list, "000C0020");
        d.Choose();
    });
    ASSERT_EQ(Told(MessageKind::Warning).size(), 1u);
    EXPECT_EQ(Told(MessageKind::Warning)[0],
              "現在読み込んでいるデータには、この適用基準（案）を使用することはできません。");
    ASSERT_EQ(Told(MessageKind::Question).size(), 1u);
    EXPECT_EQ(Told(MessageKind::Question)[0],
              "使用する適用基準（案）を '国土交通省[平成20年5月版]' に設定します。\r\rよろしいですか？");
    EXPECT_EQ(CurrentStandard().id, "000C0020");
    EXPECT_EQ(TExtRegistry("frmViewer").ReadString("CurETID"), "000C0020");
    EXPECT_EQ(TExtRegistry("frmViewer").ReadString("DTDVer5ETID"), "000C0020");
    EXPECT_EQ(TExtRegistry("frmViewer").ReadString("GroupIdx5"), "0,-1,0");
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("（適用基準（案）：国土交通省[平成20年5月版]）")))
        << window->windowTitle().toStdString();
    EXPECT_EQ(window->StatusText(3), QStringLiteral("適用基準（案）：国土交通省[平成20年5月版]"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(Sequence().size(), 12u) << "the photos stay";
}

// "新規" from the standard in use, edited in the standard dialog, then chosen: the panes follow
// at once (marks, fault colours, the 情報エラー filter) without the delivery being read again.
TEST_F(StandardsTest, ANewUserStandardIsMadeEditedChosenAndFollowed) {
    for (int c = 0; c < 30; ++c) SetGridColumnShown(ItemLayout::Type5, c, true);
    Open(kSamples / "r5-sjis");
    window->Tree()->Panel()->Condition(QStringLiteral("情報エラー"))->setChecked(true);
    window->Tree()->RunFilter();
    Settle();
    const std::size_t faultyBefore = Sequence().size();
    ASSERT_LT(faultyBefore, 12u);
    const TDBExpInp* data = DataControl().Format();
    ShowPhoto(Sequence()[0]);
    EXPECT_EQ(Row(QStringLiteral("工種区分予備")).mark, QStringLiteral("△"));

    choices = {0};  // " '国土交通省[令和5年3月版]' を元に作成しますか?": はい
    inEdit = [&](StandardDialog& e) {
        EXPECT_EQ(e.windowTitle(), QStringLiteral("適用基準（案）編集"));
        EXPECT_EQ(e.NameEdit()->text(), QStringLiteral("国土交通省"));
        e.NameEdit()->setText(QStringLiteral("私の基準"));
        QComboBox* level = e.LevelChooser(ItemGroup::Photo, kWorkSpareItem);
        ASSERT_NE(level, nullptr);
        level->setCurrentIndex(0);  // ◎
        e.accept();
    };
    std::string made;
    RunSelection([&](StandardSelectDialog& d) {
        d.NewStandard();
        EXPECT_EQ(d.Filter().group, 4) << "the view goes to the user group";
        const int entry = d.SelectedEntry();
        ASSERT_GE(entry, 0);
        EXPECT_EQ(d.Grid()->item(d.Grid()->currentRow(), 1)->text(), QStringLiteral("私の基準"));
        EXPECT_EQ(d.Grid()->item(d.Grid()->currentRow(), 2)->text(), QStringLiteral("令和5年3月版"));
        d.Choose();
    });
    const auto questions = Told(MessageKind::Question);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0], " '国土交通省[令和5年3月版]' を元に作成しますか?");
    EXPECT_EQ(Told(MessageKind::Information).at(0).rfind("「新規作成」「複写」「取り込み」を行った適用基準（案）は", 0),
              0u);
    EXPECT_EQ(CurrentStandard().name, "私の基準[令和5年3月版]");
    EXPECT_TRUE(CurrentStandard().IsUserGroup());
    EXPECT_NE(CurrentStandard().id, "000C00R5");
    EXPECT_EQ(CurrentStandard().Items(ItemGroup::Photo).Level(kWorkSpareItem), 1);
    EXPECT_NE(text::DecodeCp932(StoredUserList()).utf8.find("私の基準"), std::string::npos)
        << "the list was not stored";
    EXPECT_EQ(TExtRegistry("frmViewer").ReadString("CurETID"), CurrentStandard().id);

    // The data were not read again; the filter now finds every photo without 工種区分予備.
    EXPECT_EQ(DataControl().Format(), data);
    EXPECT_GT(Sequence().size(), faultyBefore);
    ShowPhoto(0);  // no 工種区分予備: a required fault now
    const auto spare = Row(QStringLiteral("工種区分予備"));
    EXPECT_EQ(spare.mark, QStringLiteral("◎"));
    EXPECT_EQ(spare.colour, kPink);
    window->SetViewMode(1);
    const auto* grid = window->Grid()->Model();
    int spareColumn = -1;
    for (int c = 1; c < grid->columnCount(); ++c)
        if (grid->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == QStringLiteral("工種区分予備 ◎"))
            spareColumn = c;
    ASSERT_GT(spareColumn, 0) << "the grid's header marks follow";
    const std::vector<int> listed = Sequence();
    const int row0 = static_cast<int>(std::find(listed.begin(), listed.end(), 0) - listed.begin());
    EXPECT_EQ(grid->data(grid->index(row0, spareColumn), Qt::BackgroundRole).value<QColor>(), kPink);
    window->SetViewMode(0);

    // The standard stays the user's next time: the stored list holds it.
    const TEntTypeList again = runtime.StandardList();
    EXPECT_GE(again.IndexOfId(CurrentStandard().id), 0);
}

// Editing the standard in use renames it (a new id), which the settings follow; a copy is
// deleted after the question; the standard in use cannot be.
TEST_F(StandardsTest, EditingAndDeletingUserStandards) {
    Open(kSamples / "r5-sjis");
    TEntTypeList list = runtime.StandardList();
    const int made = CopyStandard(list, list.IndexOfId("000C00R5")).index;
    const int other = CopyStandard(list, list.IndexOfId("000C00R5")).index;
    ASSERT_TRUE(SaveUserStandards(list).Ok());
    SetCurrentStandard(list.At(made));
    TExtRegistry("frmViewer").WriteString("CurETID", list.At(made).id);
    TExtRegistry("frmViewer").WriteString("DTDVer5ETID", list.At(made).id);
    const std::string oldId = list.At(made).id;
    const std::string otherName = list.At(other).name;

    inEdit = [&](StandardDialog& e) {
        e.EditionEdit()->setText(QStringLiteral("令和6年版"));
        e.accept();
    };
    RunSelection([&](StandardSelectDialog& d) {
        EXPECT_EQ(d.Filter().group, 4);
        EXPECT_FALSE(d.Command("actDelete")->isEnabled()) << "selected: the standard in use";
        EXPECT_EQ(d.Command("actView")->text(), QStringLiteral("編集 (&E)..."));
        d.ViewOrEdit();
        EXPECT_EQ(d.InUseText(), QStringLiteral("国土交通省(コピー)[令和6年版]"));
        // The other copy goes after the question.
        for (int r = 0; r < d.Grid()->rowCount(); ++r)
            if (d.Grid()->item(r, 1)->text() + "[" + d.Grid()->item(r, 2)->text() + "]" == Q(otherName)) d.SelectRow(r);
        EXPECT_TRUE(d.Command("actDelete")->isEnabled());
        d.DeleteSelected();
    });
    EXPECT_EQ(Told(MessageKind::Question).at(0), " '" + otherName + "' を削除します。\n\nよろしいですか？");
    EXPECT_EQ(CurrentStandard().name, "国土交通省(コピー)[令和6年版]");
    EXPECT_NE(CurrentStandard().id, oldId);
    EXPECT_EQ(TExtRegistry("frmViewer").ReadString("CurETID"), CurrentStandard().id);
    EXPECT_EQ(TExtRegistry("frmViewer").ReadString("DTDVer5ETID"), CurrentStandard().id);
    EXPECT_EQ(window->StatusText(3), QStringLiteral("適用基準（案）：国土交通省(コピー)[令和6年版]"));
    const TEntTypeList stored = runtime.StandardList();
    EXPECT_GE(stored.IndexOfId(CurrentStandard().id), 0);
    EXPECT_EQ(stored.IndexOfId(oldId), -1);
    for (int i = 0; i < stored.Count(); ++i) EXPECT_NE(stored.At(i).name, otherName);
}

// A standard saved to a file comes back by import; a damaged file is refused with its reason
// and the stored list stays as it was.
TEST_F(StandardsTest, ImportingAStandardAndRefusingADamagedFile) {
    Open(kSamples / "r5-sjis");
    QTemporaryDir scratch;  // not a ScratchDir: the settings store stays the fixture's
    const fs::path files = scratch.path().toStdString();
    const fs::path saved = files / "mine.tin";
    const std::string before = StoredUserList();
    SetFileChooser([&](bool save, const QString&, const QString& start, const QString&) {
        EXPECT_TRUE(save);
        EXPECT_TRUE(start.endsWith(QStringLiteral("適用基準（案）（国土交通省[令和5年3月版]）.tin")))
            << start.toStdString();
        return QString::fromStdString(saved.string());
    });
    RunSelection([&](StandardSelectDialog& d) { d.SaveSelected(); });
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(TExtRegistry("frmSelEntType").ReadString("SaveEnt_Dir"), files.string());

    // Damaged: half the file.
    QFile in(QString::fromStdString(saved.string())), out(QString::fromStdString((files / "broken.tin").string()));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
    const QByteArray bytes = in.readAll();
    out.write(bytes.left(bytes.size() / 2));
    out.close();
    RunSelection([&](StandardSelectDialog& d) {
        const int rows = d.Grid()->rowCount();
        d.ImportFrom(QString::fromStdString((files / "broken.tin").string()));
        EXPECT_EQ(d.Grid()->rowCount(), rows);
        EXPECT_EQ(d.Filter().group, 0) << "nothing added, nothing shown";
    });
    ASSERT_EQ(Told(MessageKind::Warning).size(), 1u);
    EXPECT_EQ(Told(MessageKind::Warning)[0].rfind("指定したファイルは適用基準（案）ファイルではありません。", 0), 0u);
    EXPECT_NE(Told(MessageKind::Warning)[0].find("broken.tin"), std::string::npos);
    EXPECT_EQ(StoredUserList(), before) << "a refused file changes nothing";

    // The saved built-in is the same content: asked before it is added once more.
    told.clear();
    RunSelection([&](StandardSelectDialog& d) {
        d.ImportFrom(QString::fromStdString(saved.string()));
        EXPECT_EQ(d.Filter().group, 4);
        EXPECT_EQ(d.Grid()->item(d.Grid()->currentRow(), 1)->text(), QStringLiteral("国土交通省"));
    });
    EXPECT_EQ(Told(MessageKind::Question).at(0),
              "すでに同じ内容の適用基準（案）が登録されています。\r\rこの適用基準（案）をさらに追加しますか？");
    const TEntTypeList stored = runtime.StandardList();
    int users = 0;
    for (int i = 0; i < stored.Count(); ++i) users += stored.At(i).IsUserGroup() ? 1 : 0;
    EXPECT_EQ(users, 1);
}

TEST_F(StandardsTest, TheStandardDialogShowsBuiltInsAndEditsUserStandards) {
    Open(kSamples / "r5-sjis");
    const TEntTypeList list = runtime.StandardList();
    StandardDialog builtIn(list.At(list.IndexOfId("000C00R5")), false, window.get());
    builtIn.show();
    EXPECT_EQ(builtIn.windowTitle(), QStringLiteral("適用基準（案）確認"));
    EXPECT_TRUE(builtIn.NameEdit()->isReadOnly());
    EXPECT_EQ(builtIn.LevelChooser(ItemGroup::Photo, 0), nullptr);
    ASSERT_EQ(builtIn.Pages()->count(), 2) << "edition 5 has no construction items";
    QTableWidget* photo = builtIn.Page(ItemGroup::Photo);
    ASSERT_EQ(photo->rowCount(), 21);
    EXPECT_EQ(photo->item(9, 0)->text(), QStringLiteral("写真タイトル"));
    EXPECT_EQ(photo->item(9, 1)->text(), QStringLiteral(" ◎ （必須記入）"));
    EXPECT_EQ(photo->item(9, 2)->text(), QStringLiteral("全角文字・半角英数字"));
    EXPECT_EQ(photo->horizontalHeaderItem(3)->text(), QStringLiteral("文字数"));
    EXPECT_NE(builtIn.findChild<QLabel*>(QStringLiteral("lblReadOnly")), nullptr);
    EXPECT_NE(builtIn.findChild<QLabel*>(QStringLiteral("lblFacts"))->text().indexOf(QStringLiteral("土木202303-01")),
              -1);
    Screenshot(&builtIn, "standard-dialog-builtin.png");

    TEntType mine = list.At(list.IndexOfId("000C00R5"));
    mine.groupIdx = kUserGroupIdx;
    mine.name = "私の基準[令和5年3月版]";
    mine.chkKsh = false;
    mine.Items(ItemGroup::Photo).SetLevel(6, 3);  // 工種 △: not what the work-type check needs
    StandardDialog user(mine, true, window.get());
    user.show();
    EXPECT_EQ(user.windowTitle(), QStringLiteral("適用基準（案）編集"));
    // A forbidden character typed is refused at once, with the message.
    test::Type(user.NameEdit(), QStringLiteral("/"));
    EXPECT_EQ(user.NameEdit()->text(), QStringLiteral("私の基準"));
    ASSERT_EQ(Told(MessageKind::Warning).size(), 1u);
    EXPECT_EQ(Told(MessageKind::Warning)[0].rfind("適用基準（案）名には、以下の文字を使う事はできません。", 0), 0u);
    // The work-type check asks for the levels it needs and sets them on yes.
    ASSERT_NE(user.WorkTypeCheck(), nullptr);
    user.WorkTypeCheck()->setChecked(true);
    EXPECT_EQ(Told(MessageKind::Question).at(0).rfind("ここをチェックするには、", 0), 0u);
    EXPECT_EQ(user.LevelChooser(ItemGroup::Photo, 6)->currentIndex(), 1) << "工種 ○";
    EXPECT_TRUE(user.WorkTypeCheck()->isChecked());
    user.ClassChooser(ItemGroup::Photo, 9)->setCurrentIndex(user.ClassChooser(ItemGroup::Photo, 9)->findData(6));
    Screenshot(&user, "standard-dialog-user.png");
    // An empty name is refused on OK; a good one comes back joined with its edition.
    user.NameEdit()->clear();
    user.accept();
    EXPECT_TRUE(user.isVisible());
    EXPECT_EQ(Told(MessageKind::Warning).back(), "適用基準（案）を入力してください。");
    user.NameEdit()->setText(QStringLiteral("県の基準"));
    user.accept();
    EXPECT_EQ(user.result(), QDialog::Accepted);
    EXPECT_EQ(user.Edited().name, "県の基準[令和5年3月版]");
    EXPECT_TRUE(user.Edited().chkKsh);
    EXPECT_EQ(user.Edited().Items(ItemGroup::Photo).Class(9), 6);
    EXPECT_EQ(user.Edited().Items(ItemGroup::Photo).Level(6), 2);
}

// The switch to the standard a delivery's 適用要領基準 names is offered once per delivery; a
// "no" stands on reload, and the edition switch made on the way is kept.
TEST_F(StandardsTest, TheDeliverysOwnStandardIsOfferedOnce) {
    answerYes = false;
    Open(kSamples / "ed3");
    ASSERT_EQ(Told(MessageKind::Question).size(), 1u);
    EXPECT_NE(Told(MessageKind::Question)[0].find("'国土交通省[平成16年6月版]' に設定します。"), std::string::npos);
    EXPECT_EQ(CurrentStandard().id, "000C0018") << "the edition switch stands";
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("（適用基準（案）：国土交通省[平成18年1月版]）")));
    window->Action(Cmd::Reload)->trigger();
    Settle();
    EXPECT_EQ(Told(MessageKind::Question).size(), 1u) << "asked once per delivery";
    EXPECT_EQ(CurrentStandard().id, "000C0018");
    // Another delivery is asked; yes switches.
    answerYes = true;
    window->ChooseFolder((kSamples / "r5-clean" / "PHOTO").string() + "/");
    Settle();
    ASSERT_EQ(Told(MessageKind::Question).size(), 2u);
    EXPECT_EQ(CurrentStandard().id, "000C00R5");
    EXPECT_EQ(TExtRegistry("frmViewer").ReadString("CurETID"), "000C00R5");
}

// A standard in use that the list does not hold (a fixed file, a list changed elsewhere): it can
// be registered, and giving it up for another is asked first.
TEST_F(StandardsTest, AStandardInUseThatIsNotListed) {
    Open(kSamples / "r5-sjis");
    TEntType outside = CurrentStandard();
    outside.id = "NOTLISTD";
    outside.name = "固定の基準[令和5年3月版]";
    SetCurrentStandard(outside);
    const TEntTypeList list = runtime.StandardList();
    answerYes = false;
    RunSelection([&](StandardSelectDialog& d) {
        EXPECT_TRUE(d.Command("actRegister")->isVisible());
        EXPECT_EQ(d.InUseRow(), -1);
        SelectId(d, list, "000C0020");
        d.Choose();
        EXPECT_TRUE(d.isVisible()) << "declined: the standard in use stays";
        d.RegisterInUse();
        EXPECT_FALSE(d.Command("actRegister")->isVisible());
        EXPECT_EQ(d.Filter().group, 4);
        EXPECT_EQ(d.Grid()->item(d.InUseRow(), 0)->text(), QStringLiteral("[%1]").arg(d.InUseRow() + 1));
    });
    ASSERT_GE(Told(MessageKind::Question).size(), 1u);
    EXPECT_EQ(Told(MessageKind::Question)[0].rfind("現在使用中の適用基準（案）は、一覧に登録されていません。", 0), 0u);
    EXPECT_EQ(CurrentStandard().id, "NOTLISTD");
    EXPECT_GE(runtime.StandardList().IndexOfId("NOTLISTD"), 0) << "registered and stored";
}

// The expressway standards offer the relation check; switching it off is kept and the checks
// follow at once.
TEST_F(StandardsTest, TheRelationCheckSwitchOfTheExpresswayStandards) {
    Open(kSamples / "expressway");
    ASSERT_TRUE(CurrentCheckContext()->ruleActive) << CurrentStandard().code;
    QSignalSpy changed(window.get(), &MainWindow::StandardChanged);
    RunSelection([&](StandardSelectDialog& d) {
        EXPECT_TRUE(d.Command("mnuSettings")->isVisible());
        QAction* relation = d.Command("actRelation");
        ASSERT_NE(relation, nullptr);
        EXPECT_TRUE(relation->isChecked());
        relation->trigger();
    });
    EXPECT_EQ(TExtRegistry("frmSelEntType").ReadInteger("ChkKSS", 0), 1);
    EXPECT_FALSE(CurrentCheckContext()->ruleActive);
    EXPECT_EQ(changed.count(), 1);
    // Not offered for the national standards.
    SetCurrentStandard(runtime.StandardList().At(0));
    RunSelection([&](StandardSelectDialog& d) { EXPECT_FALSE(d.Command("mnuSettings")->isVisible()); });
}

// An open "チェック結果" window follows the standard in use when its levels are edited in the
// selection dialog: the code stays the same and the tree is not filtered, so only the main
// window's notice can tell it.
TEST_F(StandardsTest, TheCheckResultWindowFollowsAnEditedStandard) {
    Open(kSamples / "r5-sjis");
    TEntTypeList list = runtime.StandardList();
    const int made = CopyStandard(list, list.IndexOfId("000C00R5")).index;
    ASSERT_TRUE(SaveUserStandards(list).Ok());
    SetCurrentStandard(list.At(made));
    window->Action(Cmd::CheckResults)->trigger();
    auto* results = window->findChild<CheckResultWindow*>();
    ASSERT_TRUE(results && results->isVisible());
    const QString before = results->CountText();
    const auto requiredRows = [results] {
        int n = 0;
        QAbstractItemModel* m = results->View()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, CheckResultModel::ColItem).data().toString() == QStringLiteral("工種区分予備")) ++n;
        return n;
    };
    ASSERT_EQ(requiredRows(), 0);

    const auto setSpare = [&](int level) {
        inEdit = [level](StandardDialog& e) {
            e.LevelChooser(ItemGroup::Photo, kWorkSpareItem)->setCurrentIndex(level);
            e.accept();
        };
        RunSelection([&](StandardSelectDialog& d) {
            EXPECT_EQ(d.Filter().group, 4);
            d.ViewOrEdit();
            EXPECT_TRUE(d.InUseEdited());
        });
    };
    const std::string code = CurrentStandard().code;
    setSpare(0);  // ◎: every photo without 工種区分予備 is at fault
    EXPECT_EQ(CurrentStandard().code, code);
    EXPECT_GT(requiredRows(), 0) << results->CountText().toStdString();
    EXPECT_NE(results->CountText().toStdString(), before.toStdString());
    setSpare(2);  // △ again
    EXPECT_EQ(requiredRows(), 0);
    EXPECT_EQ(results->CountText().toStdString(), before.toStdString());
}

}  // namespace
}  // namespace velview::viewer
