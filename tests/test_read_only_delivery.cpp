// Every command on a delivery made read-only (as it arrives on a disc): nothing in it is
// written, created, removed or touched, also where the rights would let it (as root), and an
// output asked for inside it is refused.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "exchange/csv_io.h"
#include "test_support.h"
#include "tree_snapshot.h"

namespace velview {
namespace {

namespace fs = std::filesystem;
using test::RunCliIn;
using test::ScratchDir;

const fs::path kSamples = fs::path(VELVIEW_SOURCE_DIR) / "samples" / "deliveries";

constexpr fs::perms kWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

// chmod -R a-w
void RemoveWriteRights(const fs::path& root) {
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        if (!it->is_symlink()) fs::permissions(it->path(), kWrite, fs::perm_options::remove);
    fs::permissions(root, kWrite, fs::perm_options::remove);
}

TEST(ReadOnlyDelivery, NoCommandWritesOrTouchesAnything) {
    ScratchDir dir;
    const fs::path ro = dir / "ro";
    fs::create_directories(ro);
    for (const char* sample : {"r5-sjis", "r5-clean", "csv-vel", "csv-info", "two-media"})
        fs::copy(kSamples / sample, ro / sample, fs::copy_options::recursive);
    const fs::path out = dir / "out";
    fs::create_directories(out);
    // Inspection states for the export of takeover data, from a history of the delivery (one
    // whose photo files are all there, so that each has its digest).
    const std::string r5 = (ro / "r5-clean").string();
    ASSERT_EQ(RunCliIn(dir, {"history", "export", r5, "--out", (dir / "h.csv").string()}).exitCode, 0);
    TCsvList csv;
    csv.LoadFromFile(dir / "h.csv");
    std::vector<CsvRow> rows = csv.Rows();
    for (std::size_t i = 1; i < rows.size(); ++i) rows[i][1] = i % 2 ? "検査済" : "指摘あり";
    WriteCsvFile(dir / "states.csv", rows);

    RemoveWriteRights(ro);
    const auto before = test::SnapshotTree(ro);
    const std::string o = out.string(), states = (dir / "states.csv").string();
    std::vector<std::vector<std::string>> commands;
    for (const char* sample : {"r5-sjis", "csv-vel", "csv-info", "two-media"}) {
        const std::string d = (ro / sample).string();
        const std::string tag = std::string("-") + sample;
        for (const std::vector<std::string>& c : std::vector<std::vector<std::string>>{
                 {"check", d},
                 {"check", d, "--json", "--standard", "C0000R503"},
                 {"info", d, "--json"},
                 {"info", d},
                 {"exif", d, "--json"},
                 {"thumbs", d, "--size", "64x48", "--out", o + "/thumbs" + tag},
                 {"duplicates", d},
                 {"verify", d, "--json"},
                 {"filter", d, "--text", "工", "--no-exif-date", "--tampered", "--duplicate"},
                 {"history", "export", d, "--out", o + "/h" + tag + ".csv"},
                 {"history", "import", d, o + "/h" + tag + ".csv"},
                 {"fileinfo", d, "--out", o + "/f" + tag + ".csv"},
             })
            commands.push_back(c);
    }
    commands.push_back({"takeover", "export", r5, "--from", states, "--out", o + "/t.TOD"});
    commands.push_back({"takeover", "import", r5, o + "/t.TOD", "--out", o + "/i.csv"});
    commands.push_back({"history", "export", r5, "--from", o + "/t.TOD", "--out", o + "/from-tod.csv"});
    commands.push_back({"tamper", "sign", r5 + "/PHOTO/PIC/P0000001.JPG", "--out", o + "/signed.jpg"});
    for (const auto& c : commands) {
        const auto r = RunCliIn(dir, c);
        EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << c[0] << " " << c[1] << ": " << r.exitCode << " " << r.err;
        EXPECT_EQ(r.signal, 0) << c[0];
    }
    // Outputs asked for inside the delivery are refused before anything is read.
    for (const std::vector<std::string>& c : std::vector<std::vector<std::string>>{
             {"history", "export", r5, "--out", r5 + "/PHOTO/history.csv"},
             {"fileinfo", r5, "--out", r5 + "/PHOTO/PIC/info.csv"},
             {"takeover", "export", r5, "--from", states, "--out", r5 + "/t.TOD"},
             {"thumbs", r5, "--size", "64x48", "--out", r5 + "/thumbs"},
         }) {
        const auto r = RunCliIn(dir, c);
        EXPECT_EQ(r.exitCode, 2) << c[0];
        EXPECT_NE(r.err.find("nothing is written into a delivery"), std::string::npos) << r.err;
    }
    // The same with names relative to a working folder inside the delivery, files that do not
    // exist yet (such a name once compared as lying nowhere and was written).
    const fs::path home = fs::current_path();
    fs::current_path(r5);
    for (const std::vector<std::string>& c : std::vector<std::vector<std::string>>{
             {"history", "export", ".", "--out", "history.csv"},
             {"fileinfo", ".", "--out", "PHOTO/info.csv"},
             {"takeover", "export", ".", "--from", states, "--out", "t.TOD"},
             {"thumbs", ".", "--size", "64x48", "--out", "thumbs"},
             {"check", ".", "--csv", "check.csv"},
             {"check", ".", "--recursive", "--jsonl", "PHOTO/runs.jsonl"},
         }) {
        const auto r = RunCliIn(dir, c);
        EXPECT_EQ(r.exitCode, 2) << c[0] << " " << c[1] << ": " << r.err;
        EXPECT_NE(r.err.find("delivery"), std::string::npos) << r.err;
    }
    fs::current_path(home);
    const auto after = test::SnapshotTree(ro);
    EXPECT_EQ(test::TreeDifferences(before, after), "");
    EXPECT_EQ(before.size(), after.size());
}

}  // namespace
}  // namespace velview
