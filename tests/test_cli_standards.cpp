#include <gtest/gtest.h>

#include "common/ext_registry.h"
#include "common/tree_ini.h"
#include "test_support.h"

namespace velview {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::RunCliIn;
using test::ScratchDir;
using test::WriteBytes;

// Everything the settings store holds, to tell that a command changed nothing.
std::string StoreBytes(const ScratchDir& dir) {
    std::string all;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir / "config", ec))
        if (e.is_regular_file()) all += e.path().string() + "\n" + ReadBytes(e.path());
    return all;
}

TEST(CliStandards, ShowPrintsTheTypeFiveLayoutOfTheBuiltInStandard) {
    ScratchDir dir;
    auto r = RunCliIn(dir, {"standards", "show", "000C0020", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string& j = r.out;
    EXPECT_NE(j.find("\"code\":\"C00002005\""), std::string::npos);
    EXPECT_NE(j.find("\"layout\":\"5\""), std::string::npos);
    EXPECT_NE(j.find("\"guideline\":\"土木200805-01\""), std::string::npos);
    EXPECT_NE(j.find("{\"name\":\"写真フォルダ名\",\"level\":1,\"mark\":\"◎\",\"class\":8,"
                     "\"class_label\":\"半角英大文字\",\"max_length\":9}"),
              std::string::npos)
        << j;
    // 21 photo items whose levels are the template digits, in order.
    const std::size_t photo = j.find("\"photo\":[");
    ASSERT_NE(photo, std::string::npos);
    const std::string part = j.substr(photo, j.find("\"photo_categories\"") - photo);
    std::string levels;
    for (std::size_t at = part.find("\"level\":"); at != std::string::npos; at = part.find("\"level\":", at + 1))
        levels += part[at + 8];
    EXPECT_EQ(levels, "113112222131213211123");
}

TEST(CliStandards, ListAndUnknownStandard) {
    ScratchDir dir;
    auto list = RunCliIn(dir, {"standards", "list"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    for (const char* id :
         {"00000000", "00000001", "00000005", "000C0018", "000C0020", "00000002", "000D0018", "000D0024"})
        EXPECT_NE(list.out.find(id), std::string::npos) << id;
    EXPECT_NE(list.out.find("C0000R503"), std::string::npos);
    auto bad = RunCliIn(dir, {"standards", "show", "NOPE"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("no standard with id or code 'NOPE'"), std::string::npos);
}

// A standard leaves as a file and comes back in: the same content asks for --add, a changed
// user standard of the same id for --add or --overwrite, and the standard in use is never
// overwritten.
TEST(CliStandards, ExportAndImportThroughTheUserList) {
    ScratchDir dir;
    const std::string file = (dir / "r5.tin").string();
    auto exported = RunCliIn(dir, {"standards", "export", "C0000R503", "--out", file});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_NE(exported.out.find("000C00R5"), std::string::npos);

    auto again = RunCliIn(dir, {"standards", "import", file});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("すでに同じ内容の適用基準（案）が登録されています。"), std::string::npos) << again.err;
    auto added = RunCliIn(dir, {"standards", "import", file, "--add"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    auto list = RunCliIn(dir, {"standards", "list", "--json"});
    const std::size_t user = list.out.find("\"group\":4");
    ASSERT_NE(user, std::string::npos) << list.out;
    const std::size_t idAt = list.out.rfind("\"id\":\"", user) + 6;
    const std::string userId = list.out.substr(idAt, 8);
    EXPECT_NE(userId, "000C00R5") << "the copy needs an id of its own";

    // The user standard, changed in a text file of its own, comes back over itself.
    const std::string ini = (dir / "mine.ini").string();
    ASSERT_EQ(RunCliIn(dir, {"standards", "export", userId, "--out", ini}).exitCode, 0);
    std::string text = ReadBytes(ini);
    const std::size_t name = text.find("Name=");
    text.replace(name, text.find("\r\n", name) - name, "Name=\x8e\x84\x82\xcc[\x94\xc5]");  // 私の[版] in CP932
    const std::size_t need = text.find("PctNeed=") + 8;
    text[need] = text[need] == '1' ? '3' : '1';
    WriteBytes(ini, text);
    auto conflict = RunCliIn(dir, {"standards", "import", ini});
    EXPECT_EQ(conflict.exitCode, 1);
    EXPECT_NE(conflict.err.find("--overwrite"), std::string::npos) << conflict.err;
    auto over = RunCliIn(dir, {"standards", "import", ini, "--overwrite"});
    ASSERT_EQ(over.exitCode, 0) << over.err;
    auto shown = RunCliIn(dir, {"standards", "show", userId, "--json"});
    EXPECT_NE(shown.out.find("\"name\":\"私の[版]\""), std::string::npos) << shown.out;

    // Not over the standard in use.
    TExtRegistry("frmViewer").WriteString("CurETID", userId);
    text[need] = text[need] == '1' ? '3' : '1';
    WriteBytes(ini, text);
    const std::string before = StoreBytes(dir);
    auto inUse = RunCliIn(dir, {"standards", "import", ini, "--overwrite"});
    EXPECT_EQ(inUse.exitCode, 1);
    EXPECT_NE(inUse.err.find("現在選択されている適用基準（案）には上書きできません。"), std::string::npos) << inUse.err;
    EXPECT_EQ(StoreBytes(dir), before);
}

TEST(CliStandards, ADamagedFileIsRefusedWithTheStoreUnchanged) {
    ScratchDir dir;
    const std::string file = (dir / "r5.tin").string();
    ASSERT_EQ(RunCliIn(dir, {"standards", "export", "000C00R5", "--out", file}).exitCode, 0);
    ASSERT_EQ(RunCliIn(dir, {"standards", "import", file, "--add"}).exitCode, 0);
    const std::string before = StoreBytes(dir);
    const std::string bytes = ReadBytes(file);
    WriteBytes(file, bytes.substr(0, bytes.size() / 2));
    auto r = RunCliIn(dir, {"standards", "import", file, "--add"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("指定したファイルは適用基準（案）ファイルではありません。"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("設定ファイルとして読めません"), std::string::npos) << r.err;
    EXPECT_EQ(StoreBytes(dir), before);

    auto usage = RunCliIn(dir, {"standards", "export", "000C00R5"});
    EXPECT_EQ(usage.exitCode, 2) << "--out is needed";
    auto unknown = RunCliIn(dir, {"standards", "export", "NOPE", "--out", file});
    EXPECT_EQ(unknown.exitCode, 2);
}

}  // namespace
}  // namespace velview
