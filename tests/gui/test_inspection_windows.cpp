// The inspection windows on the sample deliveries: the exchange commands with their dialogs
// and questions, the kept inspection data.
#include <gtest/gtest.h>

#include "gui_support.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <filesystem>

#include "browse/viewer_rules.h"
#include "common/file_io.h"
#include "common/md5.h"
#include "common/text_encoding.h"
#include "data/db_exp_inp.h"
#include "data/ei_control.h"
#include "exchange/csv_io.h"
#include "exchange/inspection_exchange.h"
#include "exchange/inspection_store.h"
#include "viewer/file_dialogs.h"
#include "viewer/inspection_panel.h"
#include "viewer/main_window.h"
#include "viewer/qt_text.h"
#include "viewer/tree_pane.h"
#include "viewer/wait_meter.h"

namespace velview::viewer {
namespace {
namespace fs = std::filesystem;
using test::Screenshot;
using test::WaitFor;
using velview::test::kSamples;

class InspectionWindowsTest : public test::ViewerTest {
protected:
    InspectionWindowsTest() : ViewerTest(Messages::Answer) {}
    void SetUp() override {
        ViewerTest::SetUp();
        ASSERT_TRUE(scratch.isValid());
        SetFileDialogHandler([this](const FileDialogRequest& r) {
            requests.push_back(r);
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected file dialog, suggesting " << r.suggested;
                return std::string();
            }
            std::string a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    void TearDown() override {
        SetFileDialogHandler(nullptr);
        ViewerTest::TearDown();
    }
    // Opens a delivery and records every message from then on; questions get `yes`.
    void OpenAndRecord(const fs::path& folder) {
        Open(folder);
        SetMessageHandler([this](MessageKind kind, const std::string& text) {
            told.emplace_back(kind, text);
            return kind == MessageKind::Question ? yes : true;
        });
    }
    std::string Scratch(const char* name) const { return (fs::path(scratch.path().toStdString()) / name).string(); }
    std::vector<CsvRow> ReadCsv(const std::string& file) {
        TCsvList csv;
        csv.LoadFromFile(file);
        return csv.Rows();
    }
    TPctStateList& States() { return TPctStateList::Instance(); }
    void Trigger(Cmd id) {
        ASSERT_TRUE(window->Action(id)->isEnabled()) << SpecOf(id).name;
        window->Action(id)->trigger();
    }
    int Questions() const {
        return static_cast<int>(
            std::count_if(told.begin(), told.end(), [](const auto& m) { return m.first == MessageKind::Question; }));
    }
    std::string LastTold() const { return told.empty() ? std::string() : told.back().second; }

    QTemporaryDir scratch;
    std::deque<std::string> answers;
    std::vector<FileDialogRequest> requests;
    std::vector<std::pair<MessageKind, std::string>> told;
    bool yes = true;
};

TEST_F(InspectionWindowsTest, HistoryAndTakeoverGoOutAndComeBackThroughTheCommands) {
    OpenAndRecord(kSamples / "r5-clean");
    // A state by the panel's button and a comment typed, as an inspector makes them.
    ShowPhoto(0);
    window->Inspection()->StateButton(InspectionState::Inspected)->click();
    ShowPhoto(2);
    test::Type(window->Inspection()->CommentBox()->lineEdit(), QStringLiteral("寸法 \"再確認\", 記録"));
    ASSERT_EQ(States().Item(2).State(), InspectionState::Findings);

    // Out: the dialog offers the construction name with the kind's suffix; the file is the
    // library's table.
    answers = {Scratch("h.csv")};
    Trigger(Cmd::HistoryExport);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, FileDialogKind::Save);
    EXPECT_EQ(fs::path(requests[0].suggested).filename().string(),
              DefaultExportName(ConstructionName(*DataControl().Format()), "（写真）", "CSV"));
    EXPECT_EQ(requests[0].filter, "CSVファイル(*.csv)|*.CSV");
    EXPECT_EQ(LastTold(), "CSV ファイルの出力が完了しました。");
    const auto rows = ReadCsv(Scratch("h.csv"));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[3][5], "寸法 \"再確認\", 記録");

    // Never into the delivery.
    const std::string inside = (kSamples / "r5-clean" / "PHOTO" / "h.csv").string();
    answers = {inside};
    Trigger(Cmd::HistoryExport);
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_EQ(LastTold(), inside + "\r\r成果品のフォルダには出力できません。");

    // In: the loss question first; No changes nothing, Yes takes the file.
    States().Item(0).SetState(InspectionState::None);
    States().Item(2).comment = "後で変えた";
    window->InspectionChanged(-1);
    const int before = Questions();
    yes = false;
    answers = {Scratch("h.csv")};
    Trigger(Cmd::HistoryImport);
    EXPECT_EQ(requests.back().suggested, "") << "nothing chosen before in this run";
    ASSERT_EQ(Questions(), before + 1);
    EXPECT_EQ(LastTold().rfind("検査履歴データを取り込むと、これまでの写真の「検査状態」", 0), 0u) << LastTold();
    EXPECT_EQ(States().Item(2).comment, "後で変えた");
    yes = true;
    answers = {Scratch("h.csv")};
    Trigger(Cmd::HistoryImport);
    EXPECT_EQ(requests.back().suggested, Scratch("h.csv")) << "the last file of the kind is offered again";
    EXPECT_EQ(States().Item(0).State(), InspectionState::Inspected);
    EXPECT_EQ(States().Item(2).comment, "寸法 \"再確認\", 記録");
    EXPECT_EQ(window->Inspection()->CommentBox()->currentText(), QStringLiteral("寸法 \"再確認\", 記録"))
        << "the panel shows what came in";

    // A history whose titles were edited is refused as a whole.
    std::vector<CsvRow> edited = rows;
    edited[1][3] += "（改）";
    WriteCsvFile(Scratch("edited.csv"), edited);
    States().Item(0).comment = "mine";
    answers = {Scratch("edited.csv")};
    Trigger(Cmd::HistoryImport);
    EXPECT_EQ(LastTold(), kHistoryRejected);
    EXPECT_EQ(States().Item(0).comment, "mine");

    // The takeover file carries the digests, and applies to another copy of the photos.
    answers = {Scratch("t.TOD")};
    Trigger(Cmd::TakeoverExport);
    EXPECT_EQ(fs::path(requests.back().suggested).extension(), ".TOD");
    EXPECT_EQ(LastTold(), "TOD ファイルの出力が完了しました。");
    const auto tod = ReadCsv(Scratch("t.TOD"));
    ASSERT_EQ(tod.size(), 3u) << "photos with inspection data only";
    EXPECT_EQ(tod[1][11].size(), 32u);
    window->ChooseFolder((kSamples / "r5-utf8" / "PHOTO").string() + "/");
    ASSERT_FALSE(InspectionDataPresent(States())) << "other data: the states were kept and cleared";
    answers = {Scratch("t.TOD")};
    Trigger(Cmd::TakeoverImport);
    EXPECT_EQ(LastTold(), kTakeoverImported);
    EXPECT_EQ(States().Item(0).State(), InspectionState::Inspected);
    EXPECT_EQ(States().Item(0).comment, "mine");
    EXPECT_EQ(States().Item(2).comment, "寸法 \"再確認\", 記録");
}

TEST_F(InspectionWindowsTest, TakeoverAsksForTheOtherMediumRoundAfterRound) {
    OpenAndRecord(kSamples / "two-media" / "Disk1");  // the first medium alone: photos 5, 6 elsewhere
    const std::string base = DataControl().Format()->BaseFolder;
    States().Item(0).SetState(InspectionState::Findings);
    States().Item(5).comment = "第2メディア";
    // The wrong medium first: asked again; then the right one; then the file.
    answers = {(kSamples / "two-media" / "Disk1").string(), (kSamples / "two-media" / "Disk2").string(),
               Scratch("t.TOD")};
    // A dialog takes its state from its parent: the window must be usable whenever one opens,
    // also while the progress window of the digests is up.
    int disabledWhenAsked = 0;
    SetMessageHandler([&](MessageKind kind, const std::string& text) {
        told.emplace_back(kind, text);
        if (!window->isEnabled()) ++disabledWhenAsked;
        return kind == MessageKind::Question ? yes : true;
    });
    Trigger(Cmd::TakeoverExport);
    EXPECT_EQ(disabledWhenAsked, 0);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].kind, FileDialogKind::Folder);
    EXPECT_EQ(requests[1].kind, FileDialogKind::Folder);
    EXPECT_EQ(requests[2].kind, FileDialogKind::Save);
    ASSERT_EQ(Questions(), 2);
    EXPECT_NE(told[0].second.find("2枚目のフォルダを選択してください。"), std::string::npos) << told[0].second;
    const auto tod = ReadCsv(Scratch("t.TOD"));
    ASSERT_EQ(tod.size(), 3u);
    EXPECT_EQ(tod[2][5], "第2メディア");
    EXPECT_EQ(tod[2][11], Md5OfFile(kSamples / "two-media" / "Disk2" / "PIC" / "P0000006.JPG"));
    EXPECT_EQ(DataControl().Format()->BaseFolder, base) << "the medium asked for was only borrowed";

    // Declining the medium ends the command without a word and without a file.
    told.clear();
    yes = false;
    Trigger(Cmd::TakeoverExport);
    EXPECT_EQ(told.size(), 1u) << LastTold();
    EXPECT_EQ(requests.size(), 3u);
}

TEST_F(InspectionWindowsTest, StoppingTheProgressWindowStopsTheExport) {
    OpenAndRecord(kSamples / "r5-sjis");
    answers = {Scratch("f.csv")};
    // The user closes the progress window as soon as it shows.
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [] {
        if (WaitMeter* m = WaitMeter::Current()) m->close();
    });
    stopper.start(0);
    Trigger(Cmd::FileInfoExport);
    stopper.stop();
    EXPECT_EQ(LastTold(), "CSV ファイルの出力を中止しました。");
    EXPECT_FALSE(fs::exists(Scratch("f.csv")));
    EXPECT_TRUE(window->isEnabled()) << "the window works again";
    // Without stopping, the file information of the listed photos.
    answers = {Scratch("f.csv")};
    Trigger(Cmd::FileInfoExport);
    EXPECT_EQ(LastTold(), "CSV ファイルの出力が完了しました。");
    EXPECT_EQ(ReadCsv(Scratch("f.csv")).size(), Sequence().size() + 1);
}

TEST_F(InspectionWindowsTest, KeptDataComeBackWithTheSameDelivery) {
    OpenAndRecord(kSamples / "r5-clean");
    ShowPhoto(1);
    test::Type(window->Inspection()->CommentBox()->lineEdit(), QStringLiteral("再撮影"));
    window->SetAllPrintTargets(true);
    const std::string key = InspectionStoreKey(kSamples / "r5-clean" / "PHOTO" / "PHOTO.XML");
    WaitFor([&] { return fs::exists(InspectionStoreFile(key)); }, "the typing to be kept");
    // Closing loses nothing now: nothing is asked.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Questions(), 0);
    window.reset();

    OpenAndRecord(kSamples / "r5-clean");
    EXPECT_EQ(States().Item(1).comment, "再撮影");
    EXPECT_EQ(States().Item(1).State(), InspectionState::Findings);
    EXPECT_TRUE(States().Item(4).IsPrintTarget());
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith(QStringLiteral("前回の検査データを復元しました")));
    // Other data and back: kept, cleared, restored, without a question.
    window->ChooseFolder((kSamples / "ed3").string() + "/");
    EXPECT_FALSE(InspectionDataPresent(States()));
    window->ChooseFolder((kSamples / "r5-clean" / "PHOTO").string() + "/");
    EXPECT_EQ(States().Item(1).comment, "再撮影");
    EXPECT_EQ(Questions(), 0);

    // Switched off: nothing is kept any more, and leaving asks again.
    window->Action(Cmd::AutoSaveInspection)->setChecked(false);
    yes = false;
    window->close();
    EXPECT_TRUE(window->isVisible()) << "No keeps the window open";
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(LastTold().rfind("撮記堂 XML ビューア を終了すると、", 0), 0u) << LastTold();
}

}  // namespace
}  // namespace velview::viewer
