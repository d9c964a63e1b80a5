// The rules of the user's own standards: names, copies, templates, the limit of the list,
// edits, deletion and the choice against loaded data.
#include <gtest/gtest.h>

#include "common/text_encoding.h"
#include "ent/ent_info.h"
#include "ent/standard_items.h"
#include "ent/user_standards.h"

namespace velview {
namespace {

TEntType Standard(const char* id, const char* code, int dtd, const char* group, const char* name) {
    TEntType e;
    e.id = id;
    e.code = code;
    e.dtdVer = dtd;
    e.groupIdx = group;
    e.name = name;
    return e;
}

TEST(UserStandards, NamesSplitAtTheFirstBracket) {
    struct Case {
        const char* name;
        const char* base;
        const char* edition;
    } cases[] = {
        {"国土交通省[令和5年3月版]", "国土交通省", "令和5年3月版"},
        {"A]B[C]", "AB", "C"},    // "]" before the bracket is dropped
        {"X[Y[Z]]", "X", "Y[Z"},  // only the first "[" splits
        {"括弧なし", "括弧なし", ""},
        {"空[]", "空", ""},
        {"閉じない[版", "閉じない", "版"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StandardName n = SplitStandardName(c.name);
        EXPECT_EQ(n.base, c.base);
        EXPECT_EQ(n.edition, c.edition);
    }
    EXPECT_EQ(JoinStandardName("ABC", "平成20年5月版"), "ABC[平成20年5月版]");
    EXPECT_EQ(JoinStandardName("ABC", ""), "ABC");
}

TEST(UserStandards, CopiesAreNamedOnceEachAndNeverSplitACharacter) {
    TEntTypeList list;
    list.AddCopy(Standard("AAAAAAAA", "C00002005", 5, "0,-1,1", "ABC[平成20年5月版]"));
    const StandardEdit first = CopyStandard(list, 0);
    ASSERT_TRUE(first.Ok()) << first.message;
    EXPECT_EQ(list.At(first.index).name, "ABC(コピー)[平成20年5月版]");
    EXPECT_EQ(list.At(first.index).groupIdx, kUserGroupIdx);
    EXPECT_NE(list.At(first.index).id, "AAAAAAAA");
    EXPECT_EQ(list.At(CopyStandard(list, 0).index).name, "ABC(コピー2)[平成20年5月版]");
    for (int n = 3; n <= 9; ++n) CopyStandard(list, 0);
    EXPECT_EQ(list.At(CopyStandard(list, 0).index).name, "ABC(コピー10)[平成20年5月版]");

    // A long double-byte base is cut to 32, 31 and 30 bytes: 16, 15 and 15 characters.
    TEntTypeList longList;
    const std::string base = "東西南北東西南北東西南北東西南北東西南北";  // 20 characters, 40 bytes
    longList.AddCopy(Standard("BBBBBBBB", "C00002005", 5, "0,-1,1", (base + "[版]").c_str()));
    const std::string one = longList.At(CopyStandard(longList, 0).index).name;
    EXPECT_EQ(one, "東西南北東西南北東西南北東西南北(コピー)[版]");
    EXPECT_EQ(text::Cp932Length(SplitStandardName(one).base), 32u + 8u);
    const std::string two = longList.At(CopyStandard(longList, 0).index).name;
    EXPECT_EQ(two, "東西南北東西南北東西南北東西南(コピー2)[版]");
    for (int n = 3; n <= 9; ++n) CopyStandard(longList, 0);
    EXPECT_EQ(longList.At(CopyStandard(longList, 0).index).name, "東西南北東西南北東西南北東西南(コピー10)[版]");
    // An odd cut falls before a double-byte character, never inside it.
    TEntTypeList odd;
    odd.AddCopy(Standard("CCCCCCCC", "C00002005", 5, "0,-1,1", ("a" + base).c_str()));
    EXPECT_EQ(odd.At(CopyStandard(odd, 0).index).name, "a東西南北東西南北東西南北東西南(コピー)");
}

TEST(UserStandards, TemplatesAreNumberedByTheNamesTaken) {
    TEntTypeList list;
    const StandardEdit five = NewStandardFromTemplate(list, true);
    ASSERT_TRUE(five.Ok());
    EXPECT_EQ(list.At(five.index).name, "ユーザー形式1[平成20年5月版]");
    EXPECT_EQ(list.At(five.index).code, "C00002005");
    EXPECT_EQ(list.At(five.index).groupIdx, kUserGroupIdx);
    const StandardEdit four = NewStandardFromTemplate(list, false);
    EXPECT_EQ(list.At(four.index).name, "ユーザー形式1[平成18年1月版]");
    EXPECT_EQ(list.At(four.index).dtdVer, 4);
    EXPECT_EQ(list.At(NewStandardFromTemplate(list, true).index).name, "ユーザー形式2[平成20年5月版]");
    // A gap is filled first.
    list.At(five.index).name = "改名";
    EXPECT_EQ(list.At(NewStandardFromTemplate(list, true).index).name, "ユーザー形式1[平成20年5月版]");

    // "新規" from a listed standard keeps its name and content under a new id.
    const int base = list.AddCopy(Standard("000C00R5", "C0000R503", 5, "0,-1,1", "国土交通省[令和5年3月版]"));
    const StandardEdit from = NewStandardFrom(list, base);
    ASSERT_TRUE(from.Ok());
    EXPECT_EQ(list.At(from.index).name, "国土交通省[令和5年3月版]");
    EXPECT_EQ(list.At(from.index).code, "C0000R503");
    EXPECT_NE(list.At(from.index).id, "000C00R5");
    EXPECT_TRUE(list.At(from.index).IsUserGroup());
    // A definition newer than this program is no base for another.
    list.At(base).version = "600";
    EXPECT_EQ(NewStandardFrom(list, base).code, StandardEditStatus::NewerVersion);
    EXPECT_EQ(CopyStandard(list, base).code, StandardEditStatus::NewerVersion);
    list.At(base).version = "5OO";
    EXPECT_TRUE(IsNewerDefinition(list.At(base))) << "a version that is no number is not understood";
}

// Every way of adding a standard stops at 10000, with the same message, and changes nothing.
TEST(UserStandards, TheLimitHoldsForEveryWayOfAdding) {
    TEntTypeList list;
    for (int i = 0; i < kMaxStandards - 1; ++i) list.AddTemplateByKind(5);
    const TEntType outside = Standard("OUTSIDE1", "C00002005", 5, "0,-1,1", "外[版]");
    EXPECT_EQ(ListFullMessage(list), "");
    ASSERT_TRUE(CopyStandard(list, 0).Ok()) << "the 10000th fits";
    const std::string full = ListFullMessage(list);
    EXPECT_EQ(
        full,
        "一覧に登録できる適用基準（案）は10000個までです。\r\rユーザー形式の数を減らしてから、再度このメニューを選択"
        "してください。");
    const StandardEdit refused[] = {CopyStandard(list, 0), NewStandardFrom(list, 0),
                                    NewStandardFromTemplate(list, true), RegisterStandardInUse(list, outside)};
    for (const StandardEdit& r : refused) {
        EXPECT_EQ(r.code, StandardEditStatus::ListFull);
        EXPECT_EQ(r.message, full);
    }
    EXPECT_EQ(list.Count(), kMaxStandards);
}

TEST(UserStandards, OnlyUserStandardsNotInUseAreDeleted) {
    TEntTypeList list;
    list.AddCopy(Standard("BUILTIN1", "C00002005", 5, "0,-1,1", "組込み[版]"));
    list.AddCopy(Standard("USER0001", "C00002005", 5, "4,-1,0", "私の[版]"));
    list.AddCopy(Standard("USER0002", "C00002005", 5, "", "古い形式[版]"));  // no group: the user's too
    const TEntType inUse = list.At(1);
    EXPECT_FALSE(CanDeleteStandard(list, 0, inUse));
    EXPECT_FALSE(CanDeleteStandard(list, 1, inUse));
    EXPECT_TRUE(CanDeleteStandard(list, 2, inUse));
    EXPECT_EQ(DeleteStandard(list, 0, inUse).code, StandardEditStatus::NotUserGroup);
    EXPECT_EQ(DeleteStandard(list, 1, inUse).code, StandardEditStatus::InUse);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_TRUE(DeleteStandard(list, 2, inUse).Ok());
    EXPECT_EQ(list.IndexOfId("USER0002"), -1);
    EXPECT_EQ(DeleteQuestion(list.At(1)), " '私の[版]' を削除します。\n\nよろしいですか？");

    // The standard in use that is not in the list is registered under its own id, so it is
    // the entry in use from then on.
    const TEntType fixed = Standard("FIXED001", "C00002005", 5, "0,-1,1", "固定[版]");
    const StandardEdit added = RegisterStandardInUse(list, fixed);
    ASSERT_TRUE(added.Ok());
    EXPECT_EQ(list.At(added.index).id, "FIXED001");
    EXPECT_EQ(list.At(added.index).groupIdx, kUserGroupIdx);
}

TEST(UserStandards, NamesTheDialogRefuses) {
    struct Case {
        const char* base;
        const char* edition;
        const char* messageStart;  // nullptr: accepted
    } cases[] = {
        {"私の基準", "令和5年3月版", nullptr},
        {"", "令和5年3月版", "適用基準（案）を入力してください。"},
        {"a/b", "", "適用基準（案）名には、以下の文字を使う事はできません。"},
        {"ok", "版]", "適用基準（案）名には、以下の文字を使う事はできません。"},
        {"a\tb", "", "適用基準（案）名に制御文字は使えません。"},
        {"絵文字😀", "", "適用基準（案）名に、保存できない文字 "},
        {"１２３４５６７８９０１２３４５６７８９０１２３４５６７８９０１２３４５６７８９０", "", nullptr},
        {"１２３４５６７８９０１２３４５６７８９０１２３４５６７８９０１２３４５６７８９０１", "",
         "適用基準（案）名は40文字以内"},
        {"ok", "１２３４５６７８９０１２３４", nullptr},
        {"ok", "１２３４５６７８９０１２３４５", "改定日付は14文字以内"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " / " + c.edition);
        const auto r = CheckStandardName(c.base, c.edition);
        if (!c.messageStart) {
            EXPECT_TRUE(r.Ok()) << r.message;
        } else {
            EXPECT_EQ(r.code, StandardEditStatus::NameRefused);
            EXPECT_EQ(r.message.rfind(c.messageStart, 0), 0u) << r.message;
        }
    }
    // Each of the thirteen characters, and the list the message shows.
    for (const char* c = kForbiddenNameCharacters; *c; ++c)
        EXPECT_FALSE(CheckStandardName(std::string("x") + *c, "").Ok()) << *c;
    EXPECT_NE(CheckStandardName("a*b", "").message.find("\\ / : , ; * ? \" < > | [ ]"), std::string::npos);
}

TEST(UserStandards, AnEditChangesDateAndIdOnlyWhenItMust) {
    TEntType entry = Standard("USER0001", "C00002005", 5, "4,-1,0", "私の[版]");
    entry.editDate = "00000001";
    TEntType same = entry;
    EXPECT_FALSE(ApplyStandardEdit(entry, same));
    EXPECT_EQ(entry.editDate, "00000001");
    EXPECT_EQ(entry.id, "USER0001");

    TEntType levels = entry;
    levels.Items(ItemGroup::Photo).SetLevel(3, 1);
    EXPECT_TRUE(ApplyStandardEdit(entry, levels));
    EXPECT_NE(entry.editDate, "00000001");
    EXPECT_EQ(entry.id, "USER0001") << "the same standard, changed";
    EXPECT_EQ(entry.Items(ItemGroup::Photo).Level(3), 1);

    TEntType renamed = entry;
    renamed.name = "別名[版]";
    EXPECT_TRUE(ApplyStandardEdit(entry, renamed));
    EXPECT_NE(entry.id, "USER0001") << "a new name is another standard";
    EXPECT_EQ(entry.name, "別名[版]");
}

TEST(UserStandards, ChoiceIsRefusedForDataItCannotCheck) {
    const TEntType five = Standard("000C0020", "C00002005", 5, "0,-1,1", "五");
    const TEntType four = Standard("000C0018", "C00001904", 4, "0,-1,1", "四");
    const TEntType three = Standard("00000005", "C00001606", 3, "0,-1,1", "三");
    const TEntType one = Standard("00000000", "C00001108", 1, "0,-1,1", "一");
    const TEntType ndk = Standard("000D0018", "D00001807", 2, "1,-1,1", "高速18");
    const TEntType ndkD = Standard("000D0024", "D00002407", 2, "1,-1,1", "高速24");
    struct Case {
        DeliveryKind data;
        const TEntType* standard;
        bool refused;
    } cases[] = {
        {{5, 8, false}, &five, false}, {{5, 8, false}, &four, true}, {{4, 7, false}, &three, false},
        {{3, 6, false}, &four, false}, {{4, 7, false}, &five, true}, {{1, 1, false}, &one, false},
        {{1, 1, false}, &five, true},  {{2, 5, false}, &ndk, false}, {{2, 5, false}, &ndkD, true},
        {{2, 5, true}, &ndkD, false},  {{2, 5, true}, &ndk, true},   {{2, 0, false}, &ndk, true},
        {{0, 0, false}, &one, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.standard->name + " for data " + std::to_string(c.data.dtdType) + "/" +
                     std::to_string(c.data.variantClass) + (c.data.hasPhoto04Dtd ? " with PHOTO04.DTD" : ""));
        const auto refusal = RefusalForLoadedData(*c.standard, c.data);
        EXPECT_EQ(refusal.has_value(), c.refused);
        if (refusal) {
            EXPECT_EQ(*refusal, "現在読み込んでいるデータには、この適用基準（案）を使用することはできません。");
        }
    }
    EXPECT_FALSE(RefusalForLoadedData(one, std::nullopt)) << "nothing loaded: any standard";
    EXPECT_EQ(ChoiceQuestion(five), "使用する適用基準（案）を '五' に設定します。\r\rよろしいですか？");
}

// The work-type check asks 工種 ○ (◎ with "Needksh"), 種別 ○ and 細別 ○, wherever the layout
// puts them.
TEST(UserStandards, WorkTypeLevelsOfEveryLayout) {
    TEntInfo::Instance().ReplaceContent(
        {"[C0000NEED]", "Needksh=True", " [KbnTree]", " KssMsg=工種を◎、種別・細別を○"});
    struct Case {
        const char* code;
        int dtd;
        std::array<int, 3> at;
    } cases[] = {{"C00001108", 1, {7, 8, 9}}, {"C00001407", 2, {8, 9, 10}}, {"C00001606", 3, {6, 7, 8}},
                 {"C00002005", 5, {6, 7, 8}}, {"D00002407", 2, {5, 6, 7}},  {"C0000NEED", 5, {6, 7, 8}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        TEntType e = Standard("X", c.code, c.dtd, "4,-1,0", "x");
        e.Items(ItemGroup::Photo).SetNeed(std::string(40, '3'));
        const auto at = WorkTypeItemPositions(e);
        ASSERT_TRUE(at);
        EXPECT_EQ(*at, c.at);
        EXPECT_FALSE(WorkTypeLevelsReady(e));
        SetWorkTypeLevels(e);
        EXPECT_TRUE(WorkTypeLevelsReady(e));
        const bool needKsh = std::string(c.code) == "C0000NEED";
        EXPECT_EQ(e.Items(ItemGroup::Photo).Level(c.at[0]), needKsh ? 1 : 2);
        EXPECT_EQ(e.Items(ItemGroup::Photo).Level(c.at[2]), 2);
        EXPECT_EQ(e.Items(ItemGroup::Photo).Level(c.at[2] + 1), 3) << "nothing else changes";
    }
    const TEntType need = Standard("X", "C0000NEED", 5, "4,-1,0", "x");
    EXPECT_EQ(
        WorkTypeLevelsQuestion(need),
        "ここをチェックするには、工種を◎、種別・細別を○\rにする必要があります。\r\r工種・種別・細別の必要度を変更し"
        "てもよろしいですか？");
    EXPECT_EQ(WorkTypeLevelsQuestion(Standard("X", "C00002005", 5, "", "x"))
                  .rfind("ここをチェックするには、工種・種別・細別を○○○\r", 0),
              0u);
    EXPECT_EQ(WorkTypeCheckCaption(need), "写真区分の記入目安に従って、工種・種別・細別の入力状態のチェックを行う");
    TEntInfo::Instance().ReplaceContent({});
}

}  // namespace
}  // namespace velview
