// The inspection data kept beside the user's settings: written privately and atomically,
// restored only into the data it was written for, removed when nothing is left to keep.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/ext_registry.h"
#include "data/ei_control.h"
#include "exchange/inspection_store.h"
#include "test_support.h"

namespace velview {
namespace {
namespace fs = std::filesystem;
using test::kSamples;
using test::ReadBytes;
using test::WriteBytes;

class InspectionStore : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string d = (kSamples / "r5-clean" / "PHOTO").string();
        control_.Examine(d);
        ASSERT_EQ(control_.Load(d, 1), 0);
        key_ = InspectionStoreKey(kSamples / "r5-clean" / "PHOTO" / "PHOTO.XML");
        ASSERT_EQ(key_.size(), 64u);
    }
    const TDBExpInp& F() { return *control_.Format(); }
    test::ScratchDir dir_;  // the user's data folder lies in it
    TEIControl control_;
    std::string key_;
};

TEST_F(InspectionStore, RoundTripKeepsStatesCommentsAndMarks) {
    EXPECT_EQ(InspectionStoreFolder().string().rfind(dir_.path().string(), 0), 0u) << "in the scratch folder";
    TPctStateList s;
    s.Item(0).SetState(InspectionState::Inspected);
    s.Item(2).SetState(InspectionState::Findings);
    // Quotes, commas and characters Shift_JIS cannot hold: the store is the user's, not an
    // exchange file, and keeps every character typed.
    s.Item(2).comment = "寸法 \"再確認\", 😀 記録";
    s.Item(3).SetPrintTarget(true);
    s.Item(4);  // an item without anything to keep
    const std::string text = InspectionStoreText(F(), s);
    ASSERT_TRUE(SaveInspectionStore(key_, text).Ok());
    const fs::path file = InspectionStoreFile(key_);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    TPctStateList back;
    back.Item(5).comment = "before";
    const StoreResult r = RestoreInspectionStore(key_, F(), back);
    ASSERT_TRUE(r.Ok()) << r.message;
    EXPECT_EQ(r.photos, 3);
    EXPECT_EQ(back.Item(0).State(), InspectionState::Inspected);
    EXPECT_EQ(back.Item(2).State(), InspectionState::Findings);
    EXPECT_EQ(back.Item(2).comment, "寸法 \"再確認\", 😀 記録");
    EXPECT_TRUE(back.Item(3).IsPrintTarget());
    EXPECT_EQ(back.Item(5).comment, "") << "the kept data replace what was there";
    EXPECT_EQ(InspectionStoreText(F(), back), text);

    // Nothing left to keep removes the file; restoring then finds nothing and changes nothing.
    ASSERT_TRUE(SaveInspectionStore(key_, InspectionStoreText(F(), TPctStateList())).Ok());
    EXPECT_FALSE(fs::exists(file));
    TPctStateList none;
    none.Item(1).comment = "stays";
    EXPECT_TRUE(RestoreInspectionStore(key_, F(), none).Ok());
    EXPECT_EQ(none.Item(1).comment, "stays");
    EXPECT_TRUE(SaveInspectionStore(key_, "").Ok()) << "removing what is not there is fine";
}

TEST_F(InspectionStore, DataOfOtherPhotosIsNeverRestored) {
    TPctStateList s;
    s.Item(1).comment = "keep";
    const std::string good = InspectionStoreText(F(), s);
    const fs::path file = InspectionStoreFile(key_);
    std::string renamed = good;
    renamed.replace(renamed.find("P0000002.JPG"), 12, "P9999999.JPG");
    std::string fewer = good;
    fewer.replace(fewer.find(std::to_string(F().Photos.Count())), 1, "9");
    const std::string cases[] = {
        renamed,                                  // another file at that number
        fewer,                                    // another photo count
        "\"VelView inspection data\",\"1\"\r\n",  // no count
        "garbage\r\n",
        good + "\"99999\",\"x\",\"1\",\"0\",\"\"\r\n",         // a number beyond the photos
        good + "\"1\",\"P0000002.JPG\",\"7\",\"0\",\"\"\r\n",  // no such state
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        fs::create_directories(file.parent_path());
        WriteBytes(file, c);
        TPctStateList back;
        back.Item(0).comment = "mine";
        EXPECT_EQ(RestoreInspectionStore(key_, F(), back).code, InspectionStoreStatus::Mismatch);
        EXPECT_EQ(back.Item(0).comment, "mine");
        EXPECT_TRUE(back.Find(1) == nullptr || back.Find(1)->comment.empty()) << "nothing half restored";
    }
    // Another data file has another key; no data file has none.
    const fs::path other = dir_ / "PHOTO.XML";
    WriteBytes(other, ReadBytes(kSamples / "r5-clean" / "PHOTO" / "PHOTO.XML") + " ");
    EXPECT_NE(InspectionStoreKey(other), key_);
    EXPECT_EQ(InspectionStoreKey(dir_ / "missing.xml"), "");
    EXPECT_EQ(SaveInspectionStore("", good).code, InspectionStoreStatus::NoKey);
}

TEST_F(InspectionStore, AFolderInTheWayIsAFailureNotACrash) {
    TPctStateList s;
    s.Item(0).comment = "x";
    fs::create_directories(InspectionStoreFile(key_));  // a folder where the file belongs
    const StoreResult r = SaveInspectionStore(key_, InspectionStoreText(F(), s));
    EXPECT_EQ(r.code, InspectionStoreStatus::Failed);
    EXPECT_FALSE(r.message.empty());
    EXPECT_EQ(RestoreInspectionStore(key_, F(), s).code, InspectionStoreStatus::Failed);
}

}  // namespace
}  // namespace velview
