/*
 * Checks the TAB-indented tree parser, the rule inspector's work-type and photo-classification
 * checks, and the per-field length limits for construction data. The RelationCheck fixture writes
 * one CP932 master under the three Ksh names that the TEntInfo sections reach through DefKshID,
 * and points the master folder at it. TEntInfo content and CurrentStandard() are shared
 * singletons, so each check sets the standard code first and TearDown empties both before later
 * tests run.
 */
#include <gtest/gtest.h>

#include "common/ext_registry.h"
#include "common/text_encoding.h"
#include "ent/current_standard.h"
#include "ent/ent_info.h"
#include "ent/tree_string.h"
#include "ent/work_type_master.h"
#include "test_support.h"

namespace velview {
namespace {

using test::ScratchDir;
using test::WriteBytes;

TEST(TreeString, DepthIsAtMostOneDeeperAndCommentsAreCut) {
    TTreeString t;
    // The text mixes CRLF, LF and lone CR line ends, indents a kind three TABs deep, puts a TAB
    // comment after it and ends on a TAB-only line, so one parse covers every cut checked below.
    t.SetText("土工\r\n\t\t\t掘削工\tコメント\r\n\t\t道路掘削\n\t\t捨土掘削\r舗装工\r\n\t\r\n");
    ASSERT_EQ(t.Count(), 2);
    ASSERT_TRUE(t.HasNonEmptyChild(0));
    const TTreeString& kinds = t.ChildList(0);
    EXPECT_EQ(kinds.Depth(), 1);
    ASSERT_EQ(kinds.Count(), 1);
    EXPECT_EQ(kinds.Line(0), "掘削工");  // three TABs under a work type: a kind
    EXPECT_EQ(t.ChildList(0).ChildList(0).Count(), 2);
    EXPECT_EQ(t.Line(1), "舗装工");
    EXPECT_EQ(t.ChildList(1).Line(0), "");  // a line of only a TAB is an empty kind
    // GetText writes each node with as many TABs as its depth and CRLF ends, so the over-indented
    // kind comes back with one TAB and without its comment.
    EXPECT_EQ(t.GetText(), "土工\r\n\t掘削工\r\n\t\t道路掘削\r\n\t\t捨土掘削\r\n舗装工\r\n\t\r\n");
    TTreeString copy = t;
    EXPECT_EQ(copy.GetText(), t.GetText());
    EXPECT_EQ(copy.ChildList(0).ChildList(0).Depth(), 2);
}

class RelationCheck : public ::testing::Test {
protected:
    void SetUp() override {
        // The master holds 土工 with kind 掘削工 and detail 道路掘削, plus 舗装工 with no kinds.
        const std::string master = text::EncodeCp932("土工\r\n\t掘削工\r\n\t\t道路掘削\r\n舗装工\r\n").bytes;
        for (const char* m : {"Ksh111", "Ksh130", "Ksh146"}) WriteBytes(dir_ / (std::string(m) + ".txt"), master);
        SetWorkTypeMasterFolder(dir_.path());
        TEntInfo::Instance().ReplaceContent(
            {"[D00001807]", "DefKshID=Ksh111", " [KbnTree]", "  [K]", "  Name=工事", "   [A]", "   Name=施工状況写真",
             "[D00002407]", "DefKshID=Ksh130", "[D00002807]", "DefKshID=Ksh146", "[DEFAULT]", " [KojKnrChkInfo]",
             " 工事名称=100", " 工事番号=0", "[C00002005]", " [KojKnrChkInfo]", " 工事名称=50"});
    }
    void TearDown() override {
        TEntInfo::Instance().ReplaceContent({});
        CurrentStandard() = TEntType();
    }
    // Sets the current standard to the code under test before asking, so each case runs as if that
    // standard were chosen.
    int WorkTypes(const std::string& code, std::vector<std::string> lines) {
        CurrentStandard().code = code;
        return TRuleInspector::Instance().CheckWorkTypes(code, lines);
    }
    ScratchDir dir_;
};

// The table's results are 2 when all that was entered is found or the check does not apply, 1 for
// an unknown detail, 0 for an unknown kind and -1 for an unknown work type.
TEST_F(RelationCheck, WorkTypesFollowTheMasterWithTheSpecialCases) {
    struct Case {
        const char* code;
        std::vector<std::string> lines;
        int result;
    } cases[] = {
        {"D00001807", {"工事", "施工状況写真", "土工", "掘削工", "道路掘削"}, 2},
        {"D00001807", {"工事", "施工状況写真", "土工", "掘削工", ""}, 2},  // kind found, no detail
        {"D00001807", {"工事", "施工状況写真", "土工", "掘削工", "無い細別"}, 1},
        {"D00001807", {"工事", "施工状況写真", "土工"}, 2},  // this code: work type alone
        {"D00001807", {"工事", "施工状況写真", "土工", "無い種別"}, 0},
        {"D00001807", {"工事", "施工状況写真", "ＸＸ工"}, -1},
        {"D00001807", {"工事", "施工状況写真", "土工 "}, -1},                 // exact match only
        {"D00001807", {"測量", "施工状況写真", "ＸＸ工"}, 2},                 // not 工事
        {"D00001807", {"工事", "施工状況写真"}, 2},                           // nothing entered
        {"D00002407", {"工事", "施工状況写真", "土工", "無い種別", "x"}, 2},  // any found level
        {"D00002407", {"工事", "施工状況写真", "ＸＸ工"}, -1},
        {"D00002807", {"工事", "施工状況写真", "舗装工"}, 2},  // current standard's code
        {"C00002005", {"工事", "施工状況写真", "ＸＸ工"}, 2},  // not an expressway standard
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + (c.lines.size() > 2 ? c.lines[2] : ""));
        EXPECT_EQ(WorkTypes(c.code, c.lines), c.result);
    }
    EXPECT_TRUE(TRuleInspector::Instance().TakeProblems().empty());
}

TEST_F(RelationCheck, ClassificationPathAndTheUsersSwitch) {
    TRuleInspector& r = TRuleInspector::Instance();
    CurrentStandard().code = "D00001807";
    // A path found in the KbnTree and a category other than 工事 both give 1; an unknown photo kind
    // under 工事 gives 0.
    EXPECT_EQ(r.CheckClassification("D00001807", {"工事", "施工状況写真"}), 1);
    EXPECT_EQ(r.CheckClassification("D00001807", {"工事", "無い写真"}), 0);
    EXPECT_EQ(r.CheckClassification("D00001807", {"測量", "施工状況写真"}), 1);
    // Once this value is set, both checks return their passing values, 1 and 2, even for entries
    // they rejected above.
    TExtRegistry("frmSelEntType").WriteInteger("ChkKSS", 1);  // the user turned the check off
    EXPECT_FALSE(r.Active());
    EXPECT_EQ(r.CheckClassification("D00001807", {"工事", "無い写真"}), 1);
    EXPECT_EQ(r.CheckWorkTypes("D00001807", {"工事", "施工状況写真", "ＸＸ工"}), 2);
}

TEST_F(RelationCheck, MissingMasterTurnsTheCheckOffOnceReported) {
    CurrentStandard().code = "D00001412";  // no master file was written for it
    TRuleInspector& r = TRuleInspector::Instance();
    // No Ksh file exists for this code, yet both calls pass with 2, and only the first one records
    // a problem.
    EXPECT_EQ(r.CheckWorkTypes("D00001412", {"工事", "k", "ＸＸ工"}), 2);
    EXPECT_EQ(r.CheckWorkTypes("D00001412", {"工事", "k", "ＸＸ工"}), 2);
    auto problems = r.TakeProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("Ksh102.txt"), std::string::npos) << problems[0];
}

TEST_F(RelationCheck, ConstructionLengthLimitsFallBackToDefault) {
    CurrentStandard().code = "C00002005";
    TKojKnrChk& k = TKojKnrChk::Instance();
    // C00002005 has its own entry of 50; 工事番号 is 0 in DEFAULT, so the caller's 64 is used, and an
    // unknown field gives 0.
    EXPECT_EQ(k.LengthLimit("工事名称"), 50);
    EXPECT_EQ(k.LengthLimit("工事番号", 64), 64);  // 0 in DEFAULT: the given default
    EXPECT_EQ(k.LengthLimit("無い項目"), 0);
    // A code with no section of its own reads DEFAULT, where 工事名称 is 100.
    CurrentStandard().code = "OTHER";
    EXPECT_EQ(k.LengthLimit("工事名称"), 100);
}

}  // namespace
}  // namespace velview
