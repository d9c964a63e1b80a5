// The rules of the user's own standards: names, copies, templates, the limit of the list,
// edits, deletion and the choice against loaded data.
#include <gtest/gtest.h>

#include "common/ext_registry.h"
#include "common/text_encoding.h"
#include "common/tree_ini.h"
#include "data/ei_control.h"
#include "data/open_delivery.h"
#include "data/standard_match.h"
#include "ent/ent_info.h"
#include "ent/program_runtime.h"
#include "ent/standard_file.h"
#include "ent/standard_items.h"
#include "ent/standard_list_view.h"
#include "ent/user_standards.h"
#include "test_support.h"

namespace velview {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;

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

std::string StoredText(const TEntTypeList& list) {
    TEntTypeList copy;
    for (int i = 0; i < list.Count(); ++i) copy.AddCopy(list.At(i));
    std::string text;
    for (const auto& l : copy.Serialize()) text += l + "\r\n";
    return text::EncodeCp932(text).bytes;
}

// Saving writes the newest generation only, length and list together; a newest generation that
// does not read is reported, an older one is used, and saving keeps the unread one aside.
TEST(UserStandardStore, GenerationsAreKeptAndADamagedListIsNeverLostSilently) {
    ScratchDir dir;
    SetBuiltInStandardText({});
    TExtRegistry reg("frmViewer");
    TEntTypeList old;
    old.AddCopy(Standard("OLD00001", "C00002005", 5, "4,-1,0", "古い[版]"));
    const std::string oldBytes = StoredText(old);
    reg.WriteBinaryString("ETStrings15", oldBytes, oldBytes.size());
    reg.WriteInteger("ETLength15", static_cast<int>(oldBytes.size()));

    TEntTypeList list = LoadStandardList();
    ASSERT_EQ(list.Count(), 1);
    list.AddCopy(Standard("NEW00001", "C00002005", 5, "4,-1,0", "新しい[版]"));
    list.AddCopy(Standard("BUILTIN1", "C00002005", 5, "0,-1,1", "組込み[版]"));  // never stored
    ASSERT_TRUE(SaveUserStandards(list).Ok());
    EXPECT_EQ(reg.ReadBinaryString("ETStrings15", "", oldBytes.size()), oldBytes) << "older generations stay";
    std::vector<std::string> problems;
    TEntTypeList back = LoadStandardList(&problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.At(1).name, "新しい[版]");

    // A newest list whose length does not match (written by another version, or half a write
    // of an older one): reported, the older list is used, and a save keeps it aside.
    const std::string newest = reg.ReadBinaryString("ETStringsG", "", reg.ReadInteger("ETLengthG", 0));
    reg.WriteInteger("ETLengthG", static_cast<int>(newest.size()) + 5);
    problems.clear();
    back = LoadStandardList(&problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("ETStringsG holds"), std::string::npos) << problems[0];
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.At(0).name, "古い[版]");
    ASSERT_TRUE(SaveUserStandards(back).Ok());
    EXPECT_EQ(reg.ReadBinaryString("ETStringsUnread", "", newest.size()), newest);
    EXPECT_EQ(LoadStandardList().Count(), 1);

    // A list the stored form cannot hold is refused with nothing written.
    const std::string before = reg.ReadBinaryString("ETStringsG", "", reg.ReadInteger("ETLengthG", 0));
    TEntTypeList odd;
    odd.AddCopy(Standard("EMOJI001", "C00002005", 5, "4,-1,0", "絵😀[版]"));
    const auto refused = SaveUserStandards(odd);
    EXPECT_EQ(refused.code, StoreStatus::NotStored);
    EXPECT_NE(refused.message.find("U+1F600"), std::string::npos) << refused.message;
    EXPECT_EQ(reg.ReadBinaryString("ETStringsG", "", reg.ReadInteger("ETLengthG", 0)), before);
}

TEST(UserStandardStore, AStoreThatCannotBeWrittenIsReported) {
    ScratchDir dir;
    WriteBytes(dir / "file", "x");
    SetSettingsStoreFolder(dir / "file" / "Lumora");  // below a regular file: no folder can be made
    TEntTypeList list;
    list.AddCopy(Standard("USER0001", "C00002005", 5, "4,-1,0", "私の[版]"));
    const auto r = SaveUserStandards(list);
    EXPECT_EQ(r.code, StoreStatus::NotStored);
    EXPECT_EQ(r.message.rfind("ユーザー形式の適用基準（案）を保存できませんでした。", 0), 0u) << r.message;
}

// A standard saved on its own reads back with its content; damaged and foreign files are
// refused with the dialog's message, the file and what was wrong.
TEST(StandardFile, ExportAndReadBackInBothForms) {
    ScratchDir dir;
    TEntType e = Standard("USER0001", "C00002005", 5, "4,-1,0", "私の基準[令和5年3月版]");
    e.Items(ItemGroup::Photo).SetNeed("113112222131213211123");
    e.Items(ItemGroup::Photo).SetKind("324344444442444473344");
    for (const char* name : {"std.tin", "std.ini"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(ExportStandard(e, dir / name).Ok());
        const StandardFileResult back = ReadStandardFile(dir / name);
        ASSERT_TRUE(back.Ok()) << back.message;
        EXPECT_TRUE(back.standard.Equals(e, kCompareName | kCompareId | kCompareDtdType | kCompareBaseName));
        EXPECT_EQ(back.standard.groupIdx, "4,-1,0");
    }
    EXPECT_EQ(ReadBytes(dir / "std.ini").rfind("[EntType]\r\nVersion=100\r\nID=USER0001\r\n", 0), 0u);
    // Nothing but the target is written; a folder as target is an error, not a crash.
    EXPECT_EQ(ExportStandard(e, dir.path()).code, StandardExportStatus::NotWritten);
    TEntType newer = e;
    newer.version = "600";
    EXPECT_EQ(ExportStandard(newer, dir / "newer.tin").code, StandardExportStatus::NewerVersion);
    EXPECT_FALSE(fs::exists(dir / "newer.tin"));
    EXPECT_EQ(ProposedStandardFileName(Standard("X", "C", 5, "", "A/B:C[版]")), "適用基準（案）（A_B_C[版]）.tin");
}

TEST(StandardFile, DamagedAndForeignFilesAreRefused) {
    ScratchDir dir;
    TEntType good = Standard("USER0001", "C00002005", 5, "4,-1,0", "私の[版]");
    ASSERT_TRUE(ExportStandard(good, dir / "good.tin").Ok());
    const std::string bytes = ReadBytes(dir / "good.tin");
    TTreeIni list;
    list.Values("EntType0000").WriteString("ID", "X");
    list.SetModified(true);
    list.SaveFile((dir / "list.tin").string(), SaveForce::Always);
    const auto ini = [&](const char* name, std::string text) {
        WriteBytes(dir / name, text::EncodeCp932(text).bytes);
        return dir / name;
    };
    struct Case {
        const char* what;
        fs::path file;
        const char* detail;
        StandardFileStatus status = StandardFileStatus::NotAStandardFile;
    } cases[] = {
        {"missing", dir / "none.tin", "ファイルがありません。"},
        {"a folder", dir.path(), "通常のファイルではありません。"},
        {"cut short",
         [&] {
             WriteBytes(dir / "short.tin", bytes.substr(0, bytes.size() - 7));
             return dir / "short.tin";
         }(),
         "設定ファイルとして読めません"},
        {"a JPEG named .tin",
         [&] {
             WriteBytes(dir / "photo.tin", "\xff\xd8\xff\xe0\x00\x10JFIF");
             return dir / "photo.tin";
         }(),
         "設定ファイルとして読めません"},
        {"a list of standards", dir / "list.tin", "「EntType」セクションがありません。"},
        {"another settings file", ini("other.ini", "[Backup Info]\r\nEIType=etVel\r\n"),
         "「EntType」セクションがありません。"},
        {"DTDVer no number", ini("dtd.ini", "[EntType]\r\nDTDVer=five\r\n"), "DTDVer 'five' は数値ではありません。"},
        {"DTDVer out of range", ini("dtd9.ini", "[EntType]\r\nDTDVer=9\r\n"), "DTDVer 9 は文書型 1～5"},
        {"letters for levels", ini("need.ini", "[EntType]\r\nDTDVer=5\r\nPctNeed=11x\r\n"), "PctNeed / PctKind"},
        {"newer definition", ini("new.ini", "[EntType]\r\nVersion=600\r\nDTDVer=5\r\n"), "Version 600",
         StandardFileStatus::NewerVersion},
        {"not CP932",
         [&] {
             WriteBytes(dir / "bad.ini", "[EntType]\r\nName=\x82\r\nDTDVer=5\r\n");
             return dir / "bad.ini";
         }(),
         "Shift_JIS として読めない文字があります"},
        {"too large",
         [&] {
             WriteBytes(dir / "big.tin", std::string(kMaxStandardFileBytes + 1, ' '));
             return dir / "big.tin";
         }(),
         "大きすぎます"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const StandardFileResult r = ReadStandardFile(c.file);
        EXPECT_EQ(r.code, c.status);
        EXPECT_NE(r.detail.find(c.detail), std::string::npos) << r.detail;
        const char* lead =
            c.status == StandardFileStatus::NewerVersion
                ? "指定した適用基準（案）ファイルは、バージョンが新しいため\r取り込むことができません。"
                : "指定したファイルは適用基準（案）ファイルではありません。\r\r別のファイルを指定してください。";
        EXPECT_EQ(r.message.rfind(lead, 0), 0u) << r.message;
        EXPECT_NE(r.message.find(c.file.string()), std::string::npos);
    }
    EXPECT_TRUE(ReadStandardFile(dir / "good.tin").Ok());
}

// Results of the comparison decide how a file's standard comes into the list.
TEST(StandardFile, ImportAddsOrOverwritesAsTheComparisonSays) {
    TEntTypeList list;
    list.AddCopy(Standard("BUILTIN1", "C00002005", 5, "0,-1,1", "組込み[版]"));
    list.AddCopy(Standard("USER0001", "C00002005", 5, "4,-1,0", "私の[版]"));
    list.AddCopy(Standard("USER0002", "C00002005", 5, "4,-1,0", "使用中[版]"));
    const TEntType inUse = list.At(2);

    TEntType fresh = Standard("FRESH001", "C00002005", 5, "4,-1,0", "新しい[版]");
    EXPECT_EQ(ClassifyImport(list, fresh), ImportMatch::New);
    TEntType sameContent = list.At(1);
    EXPECT_EQ(ClassifyImport(list, sameContent), ImportMatch::SameContent);
    sameContent.id = "OTHERID1";
    EXPECT_EQ(ClassifyImport(list, sameContent), ImportMatch::SameContent) << "another id, same standard";
    TEntType changedUser = list.At(1);
    changedUser.Items(ItemGroup::Photo).SetLevel(0, 3);
    changedUser.name = "私の改[版]";
    EXPECT_EQ(ClassifyImport(list, changedUser), ImportMatch::ConflictsWithUser);
    TEntType changedBuiltIn = list.At(0);
    changedBuiltIn.name = "組込み改[版]";
    EXPECT_EQ(ClassifyImport(list, changedBuiltIn), ImportMatch::ConflictsWithBuiltIn);

    // Adding: the user group, a new id when the id is taken or malformed.
    const StandardEdit added = AddImportedStandard(list, changedBuiltIn);
    ASSERT_TRUE(added.Ok());
    EXPECT_NE(list.At(added.index).id, "BUILTIN1");
    EXPECT_EQ(list.At(added.index).groupIdx, kUserGroupIdx);
    TEntType badId = fresh;
    badId.id = "../x";
    EXPECT_NE(list.At(AddImportedStandard(list, badId).index).id, "../x");
    EXPECT_EQ(list.At(AddImportedStandard(list, fresh).index).id, "FRESH001");

    // Overwriting: only the user's standard of that id, never the one in use.
    const StandardEdit over = OverwriteWithImported(list, changedUser, inUse);
    ASSERT_TRUE(over.Ok());
    EXPECT_EQ(list.At(1).name, "私の改[版]");
    EXPECT_EQ(list.At(1).id, "USER0001");
    TEntType changedInUse = inUse;
    changedInUse.name = "変更[版]";
    const StandardEdit refused = OverwriteWithImported(list, changedInUse, inUse);
    EXPECT_EQ(refused.code, StandardEditStatus::InUse);
    EXPECT_EQ(refused.message, "現在選択されている適用基準（案）には上書きできません。");
    EXPECT_EQ(list.At(2).name, "使用中[版]");
    EXPECT_EQ(OverwriteWithImported(list, changedBuiltIn, inUse).code, StandardEditStatus::NotUserGroup);
    EXPECT_EQ(list.At(0).name, "組込み[版]");
}

// A list like the built-in one: national editions of two agencies, a prefecture, the
// expressways, the user's own.
TEntTypeList ViewList() {
    TEntTypeList list;
    list.AddCopy(Standard("000C00R5", "C0000R503", 5, "0,-1,1", "国土交通省[令和5年3月版]"));
    list.AddCopy(Standard("000C0020", "C00002005", 5, "0,-1,1", "国土交通省[平成20年5月版]"));
    list.AddCopy(Standard("000K0017", "K00001703", 3, "0,-1,2", "国土交通省(港湾空港関係)[平成17年3月版]"));
    list.AddCopy(Standard("000K0118", "K01001806", 4, "0,0,7", "北海道開発局[平成18年6月版]"));
    list.AddCopy(Standard("00000002", "N00001504", 2, "0,-1,4", "農林水産省[平成15年4月版]"));
    list.AddCopy(Standard("000N0017", "N43001704", 2, "0,-1,4", "農林水産省[平成17年4月版]"));
    list.AddCopy(Standard("000D0018", "D00001807", 2, "1,-1,1", "東・中・西日本高速道路株式会社[平成18年7月版]"));
    list.AddCopy(Standard("000D0029", "D00002907", 2, "1,-1,1", "東・中・西日本高速道路株式会社[平成29年7月版]"));
    list.AddCopy(Standard("000P2017", "P20001703", 3, "2,4,1", "福井県[平成17年3月版]"));
    list.AddCopy(Standard("000P2319", "P20001903", 4, "2,4,5", "福井県[平成19年3月版]"));
    list.AddCopy(Standard("000TG000", "TG0000000", 3, "3,-1,7", "電子納品対象外[平成16年6月版]"));
    list.AddCopy(Standard("USER0001", "C00002005", 5, "4,-1,0", "私の[令和5年3月版]"));
    list.AddCopy(Standard("USER0002", "C00002005", 5, "", "古い形式[版]"));
    list.AddCopy(Standard("53QE50JC", "C00001904", 4, "0,-1,1", "隠す[版]"));
    return list;
}

std::vector<std::string> ShownIds(const TEntTypeList& list, const TEntTypeListMgr& view) {
    std::vector<std::string> ids;
    for (int i : view.FCurListIDList()) ids.push_back(list.At(i).id);
    return ids;
}

TEST(StandardListView, FiltersByGroupDistrictFieldAndNewestEdition) {
    const TEntTypeList list = ViewList();
    TEntTypeListMgr view(list);
    using Ids = std::vector<std::string>;
    struct Case {
        const char* what;
        StandardFilter filter;
        Ids ids;
        int firstNational;  // -1: none
    } cases[] = {
        {"national",
         {0, -1, -1, false},
         Ids{"000C00R5", "000C0020", "000K0017", "000K0118", "00000002", "000N0017", "53QE50JC"},
         -1},
        {"national, newest", {0, -1, -1, true}, Ids{"000C00R5", "000K0017", "000K0118", "00000002", "000N0017"}, -1},
        {"agencies", {1, -1, -1, true}, Ids{"000D0029"}, -1},
        {"prefectures, no district", {2, -1, -1, false}, Ids{}, -1},
        {"prefectures, no field", {2, 4, -1, false}, Ids{}, -1},
        {"福井, general works", {2, 4, 0, false}, Ids{"000P2017", "000P2319", "000C00R5", "000C0020"}, 2},
        {"福井, general works, newest", {2, 4, 0, true}, Ids{"000P2319", "000C00R5"}, 1},
        {"福井, agriculture", {2, 4, 2, false}, Ids{"000P2319", "00000002", "000N0017"}, 1},
        {"another district", {2, 5, 0, false}, Ids{"000C00R5", "000C0020"}, 0},
        {"outside delivery", {3, -1, -1, true}, Ids{"000TG000"}, -1},
        {"user, with the group-less one", {4, -1, -1, true}, Ids{"USER0001", "USER0002"}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view.Filter(c.filter);
        EXPECT_EQ(ShownIds(list, view), c.ids);
        for (int r = 0; r < view.Count(); ++r)
            EXPECT_EQ(view.IsNationalRow(r), c.firstNational >= 0 && r >= c.firstNational);
    }
    // The standard in use that the filter hides: the view goes to its own group once.
    view.FilterShowing({0, -1, -1, false}, list.At(list.IndexOfId("USER0001")));
    EXPECT_EQ(view.CurrentFilter().group, 4);
    EXPECT_EQ(view.RowOfId("USER0001"), 0);
    view.FilterShowing({0, -1, -1, true}, list.At(list.IndexOfId("000C0020")));
    EXPECT_EQ(view.CurrentFilter(), (StandardFilter{0, -1, 0, false})) << "its group, every edition";
    EXPECT_GE(view.RowOfId("000C0020"), 0);

    EXPECT_EQ(RowText(list.At(0), 2, true).number, "[3]");
    EXPECT_EQ(RowText(list.At(0), 2, false).number, "3");
    EXPECT_EQ(RowText(list.At(0), 0, false).base, "国土交通省");
    EXPECT_EQ(RowText(list.At(0), 0, false).edition, "令和5年3月版");
}

TEST(StandardListView, TheFilterIsKeptPerKindOfStandard) {
    ScratchDir dir;
    const TEntTypeList list = ViewList();
    const TEntType& five = list.At(list.IndexOfId("000C00R5"));
    const TEntType& fukui = list.At(list.IndexOfId("000P2319"));
    const TEntType& ndk = list.At(list.IndexOfId("000D0029"));
    EXPECT_EQ(FilterSuffix(five), "5");
    EXPECT_EQ(FilterSuffix(fukui), "3");
    EXPECT_EQ(FilterSuffix(ndk), "NDK14");
    EXPECT_EQ(FilterSuffix(list.At(list.IndexOfId("00000002"))), "Nou15");
    // Nothing stored: the standard's own group, district and lowest field.
    EXPECT_EQ(LoadStandardFilter(fukui, false), (StandardFilter{2, 4, 0, false}));
    SaveStandardFilter(five, {2, 6, 1, true});
    EXPECT_EQ(LoadStandardFilter(five, false), (StandardFilter{2, 6, 1, true}));
    EXPECT_EQ(TExtRegistry("frmViewer").ReadString("GroupIdx5"), "2,6,1");
    EXPECT_EQ(LoadStandardFilter(fukui, false), (StandardFilter{2, 4, 0, false})) << "another kind keeps its own";
    EXPECT_EQ(LoadStandardFilter(five, true), (StandardFilter{0, -1, 0, false})) << "a fixed standard shows its own";
    TExtRegistry("frmViewer").WriteString("GroupIdx5", "9,0,0");
    EXPECT_EQ(LoadStandardFilter(five, false).group, 0) << "a stored group out of range";
}

TEST(StandardListView, GuidanceFollowsTheFilter) {
    struct Case {
        StandardFilter filter;
        bool empty;
        const char* first;
        bool swatch;
    } cases[] = {
        {{0, -1, -1, false}, false, "この工事に適用する適用基準（案）を選択してください。", false},
        {{1, -1, -1, false}, false, "この工事に適用する適用基準（案）を選択してください。", false},
        {{2, -1, -1, false}, true, "「地区」を選択してください。", false},
        {{2, 3, -1, false}, true, "「工事分野」を選択してください。", false},
        {{2, 3, 0, false}, false, "発注元の「基準(案)」が一覧にない場合は、", true},
        {{4, -1, -1, false}, false, "ユーザー形式を使用する場合は、以下の中から選択してください。", false},
        {{4, -1, -1, false}, true, "記入必要度やデータ表現の変更が必要な場合は、適用基準（案）", false},
    };
    for (const auto& c : cases) {
        const StandardGuidance g = GuidanceFor(c.filter, c.empty);
        ASSERT_FALSE(g.lines.empty());
        EXPECT_EQ(g.lines[0], c.first);
        EXPECT_EQ(g.swatch, c.swatch);
    }
}

// The viewer makes the edition switch and offers the one by the delivery's 適用要領基準; the
// command line makes both.
TEST(StandardOffer, TheGuidelineSwitchIsOfferedNotMade) {
    ScratchDir dir;
    ProgramRuntime runtime;
    const TEntTypeList list = runtime.StandardList();
    const TEntType five = list.At(list.IndexOfId("000C0020"));
    SetCurrentStandard(five);
    TEIControl control;
    const std::string ed3 = (test::kSamples / "ed3").string();
    const OpenResult offered = OpenDelivery(control, ed3, list, {"", false, true});
    ASSERT_TRUE(offered.Loaded());
    ASSERT_TRUE(offered.standardMessage);
    EXPECT_EQ(*offered.standardMessage, "使用する適用基準（案）を '国土交通省[平成18年1月版]' に設定します。");
    EXPECT_EQ(CurrentStandard().id, "000C0018") << "the edition switch is made";
    ASSERT_TRUE(offered.guidelineOffer);
    const StandardMatch& m = *offered.guidelineOffer;
    EXPECT_EQ(m.byGuideline->code, "C00001606");
    EXPECT_EQ(
        m.GuidelineQuestion(CurrentStandard()),
        "適用要領基準 '土木200406-01' に合わせて、使用する適用基準（案）を '国土交通省[平成16年6月版]' に設定します。"
        "\r\rよろしいですか？\r（「いいえ」を選ぶと '国土交通省[平成18年1月版]' を使用します。）");

    SetCurrentStandard(five);
    const OpenResult batch = OpenDelivery(control, ed3, list, {"", false, false});
    EXPECT_FALSE(batch.guidelineOffer);
    ASSERT_TRUE(batch.standardMessage);
    EXPECT_EQ(*batch.standardMessage, m.GuidelineMessage());
    EXPECT_EQ(CurrentStandard().code, "C00001606");
    EXPECT_EQ(TExtRegistry("frmViewer").ReadString("CurETID"), "") << "neither run stores a switch without remember";

    // Asked once per delivery: the answers are kept, the newest first, a hundred of them.
    const std::string key = GuidelineOfferKey(offered.dataFolder, m.guideline);
    EXPECT_FALSE(GuidelineOfferAnswered(key));
    NoteGuidelineOfferAnswered(key);
    EXPECT_TRUE(GuidelineOfferAnswered(key));
    EXPECT_FALSE(GuidelineOfferAnswered(GuidelineOfferKey(offered.dataFolder, "土木202303-01")));
    for (int i = 0; i < kGuidelineAnswersKept - 1; ++i) NoteGuidelineOfferAnswered("other" + std::to_string(i));
    EXPECT_TRUE(GuidelineOfferAnswered(key));
    NoteGuidelineOfferAnswered("one more");
    EXPECT_FALSE(GuidelineOfferAnswered(key)) << "the oldest answer goes";
    SetCurrentStandard(TEntType());
}

}  // namespace
}  // namespace velview
