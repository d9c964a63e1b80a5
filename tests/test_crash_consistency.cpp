// Exports killed at any moment: the target is the old file or the complete new one, never a
// part, and nothing that a killed run left beside it stays after the next run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/text_encoding.h"
#include "exchange/csv_io.h"
#include "test_support.h"

namespace velview {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::RunCliIn;
using test::ScratchDir;
using test::SpawnCliIn;
using test::WriteBytes;

const fs::path kSamples = fs::path(VELVIEW_SOURCE_DIR) / "samples" / "deliveries";

// A delivery of many photos (hard links to the five photo files of the clean sample), so that
// the exports take long enough to be killed in every phase.
fs::path BigDelivery(const ScratchDir& dir, int photos) {
    const fs::path d = dir / "delivery";
    fs::create_directories(d / "PIC");
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<photodata DTD_version=\"05\">\n";
    for (int i = 1; i <= photos; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "P%07d.JPG", i);
        fs::create_hard_link(kSamples / "r5-clean" / "PHOTO" / "PIC" / ("P000000" + std::to_string(i % 5 + 1) + ".JPG"),
                             d / "PIC" / name);
        xml += "<写真情報><写真ファイル情報><シリアル番号>" + std::to_string(i) + "</シリアル番号><写真ファイル名>" +
               name +
               "</写真ファイル名><メディア番号>1</メディア番号></写真ファイル情報><撮影工種区分><写真-大分類>工事</"
               "写真-大分類><写真区分>施工状況写真</写真区分><写真タイトル>写真 " +
               std::to_string(i) + "</写真タイトル></撮影工種区分></写真情報>\n";
    }
    WriteBytes(d / "PHOTO.XML", xml + "</photodata>\n");
    return d;
}

// The files beside the targets that runs left behind (temporary files of killed writers).
std::vector<std::string> Leftovers(const fs::path& folder, const std::set<std::string>& targets) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (!targets.count(e.path().filename().string())) out.push_back(e.path().filename().string());
    return out;
}

// What a killed run left: the old target, the complete new one, or (many targets) some of each.
enum class Left { Old, New, Some };

// Runs `args` to completion once (the reference), then starts it again and again over the old
// target and kills it at points spread over one and a half times that run's length (later ones
// when no run got to its end yet), so that runs are killed early, while writing and not before
// they ended; `check` looks at the target after each.
void KillAtManyPoints(const ScratchDir& dir, const std::vector<std::string>& args, const std::function<void()>& putOld,
                      const std::function<Left(int point)>& check) {
    const auto start = std::chrono::steady_clock::now();
    const auto reference = RunCliIn(dir, args);
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    const auto took = std::chrono::steady_clock::now() - start;
    constexpr int kPoints = 12;
    bool sawOld = false, sawNew = false;
    for (int point = 0; point <= kPoints || (!sawNew && point <= 4 * kPoints); ++point) {
        putOld();
        const pid_t pid = SpawnCliIn(dir, args);
        std::this_thread::sleep_for(took * point * 3 / (2 * kPoints));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const Left left = check(point);
        sawOld |= left == Left::Old;
        sawNew |= left == Left::New;
    }
    EXPECT_TRUE(sawOld) << "no run was killed before it wrote";
    EXPECT_TRUE(sawNew) << "no run got to its end";
}

class CrashConsistency : public ::testing::Test {
protected:
    void SetUp() override {
        delivery_ = BigDelivery(dir_, 1500);
        // Inspection states for every photo, from the delivery's own history export.
        ASSERT_EQ(
            RunCliIn(dir_, {"history", "export", delivery_.string(), "--out", (dir_ / "h.csv").string()}).exitCode, 0);
        TCsvList csv;
        csv.LoadFromFile(dir_ / "h.csv");
        std::vector<CsvRow> rows = csv.Rows();
        for (std::size_t i = 1; i < rows.size(); ++i) rows[i][1] = "検査済";
        WriteCsvFile(dir_ / "states.csv", rows);
        fs::create_directories(dir_ / "out");
    }
    ScratchDir dir_;
    fs::path delivery_;
};

TEST_F(CrashConsistency, TableExportsAreTheOldOrTheWholeNewFile) {
    const fs::path target = dir_ / "out" / "target.csv";
    const std::string old = "\"old\"\r\n";
    const std::string d = delivery_.string(), states = (dir_ / "states.csv").string(), t = target.string();
    const std::vector<std::vector<std::string>> exports = {
        {"history", "export", d, "--out", t, "--from", states},
        {"takeover", "export", d, "--from", states, "--out", t},
        {"fileinfo", d, "--out", t},
    };
    for (const auto& args : exports) {
        SCOPED_TRACE(args[0]);
        ASSERT_EQ(RunCliIn(dir_, args).exitCode, 0);
        const std::string complete = ReadBytes(target);
        ASSERT_GT(complete.size(), 100000u);
        KillAtManyPoints(
            dir_, args, [&] { WriteBytes(target, old); },
            [&](int point) {
                const std::string now = ReadBytes(target);
                EXPECT_TRUE(now == old || now == complete) << "point " << point << ": " << now.size() << " bytes";
                return now == old ? Left::Old : Left::New;
            });
        // What killed runs left beside the target goes with the next complete run.
        ASSERT_EQ(RunCliIn(dir_, args).exitCode, 0);
        EXPECT_EQ(Leftovers(dir_ / "out", {"target.csv"}), std::vector<std::string>{});
    }
}

TEST_F(CrashConsistency, ThumbnailsAreTheOldOrTheWholeNewFile) {
    // Sixty photo files in the folder the thumbnails are made of.
    const fs::path photos = dir_ / "photos";
    fs::create_directories(photos);
    for (int i = 0; i < 60; ++i)
        fs::copy_file(delivery_ / "PIC" / ("P000000" + std::to_string(i % 5 + 1) + ".JPG"),
                      photos / ("T" + std::to_string(1000 + i) + ".JPG"));
    const fs::path out = dir_ / "out" / "thumbs";
    const std::vector<std::string> args = {"thumbs", photos.string(), "--size", "160x120",
                                           "--out",  out.string(),    "--jobs", "2"};
    ASSERT_EQ(RunCliIn(dir_, args).exitCode, 0);
    std::map<std::string, std::string> complete;
    for (const auto& e : fs::directory_iterator(out)) complete[e.path().filename().string()] = ReadBytes(e.path());
    ASSERT_EQ(complete.size(), 60u);
    const std::string old = "old thumbnail";
    KillAtManyPoints(
        dir_, args,
        [&] {
            for (const auto& [name, bytes] : complete) WriteBytes(out / name, old);
        },
        [&](int point) {
            int olds = 0, news = 0;
            for (const auto& [name, bytes] : complete) {
                const std::string now = ReadBytes(out / name);
                EXPECT_TRUE(now == old || now == bytes) << "point " << point << ": " << name;
                (now == old ? olds : news)++;
            }
            return news == 0 ? Left::Old : olds == 0 ? Left::New : Left::Some;
        });
    ASSERT_EQ(RunCliIn(dir_, args).exitCode, 0);
    std::set<std::string> names;
    for (const auto& [name, bytes] : complete) names.insert(name);
    EXPECT_EQ(Leftovers(out, names), std::vector<std::string>{});
}

}  // namespace
}  // namespace velview
