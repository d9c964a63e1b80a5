// The inspection data of a delivery kept beside the user's settings, so that closing the
// viewer or opening another delivery loses nothing typed: one file per data file, named by the
// SHA-256 of the data file's bytes, restored when the same data is opened again.
#pragma once

#include <filesystem>
#include <string>

#include "common/outcome.h"
#include "data/db_exp_inp.h"
#include "data/pct_info.h"

namespace velview {

// The folder of the kept inspection data: "inspection" in the user's data folder.
std::filesystem::path InspectionStoreFolder();
// The key of a delivery: the SHA-256 of its data file ("Photo.xml", "撮記堂.csv" or
// "写真情報.csv" as loaded); empty when the file cannot be read.
std::string InspectionStoreKey(const std::filesystem::path& dataFile);
std::filesystem::path InspectionStoreFile(const std::string& key);

// What is kept of the states: a text that changes whenever a state, a comment or a print mark
// of a photo changes (the viewer writes only when it did).
std::string InspectionStoreText(const TDBExpInp& format, const TPctStateList& states);

enum class InspectionStoreStatus {
    Done,      // written, removed (nothing to keep) or restored
    Failed,    // the file could not be written or read
    Mismatch,  // restore: the file does not belong to the loaded photos; nothing changed
    NoKey,     // no data file was read
};
struct StoreResult : Outcome<InspectionStoreStatus> {
    int photos = 0;  // restore: photos whose data came back
};

// Writes `text` (InspectionStoreText) for the key, privately and atomically; with nothing to
// keep, removes the file instead.
StoreResult SaveInspectionStore(const std::string& key, const std::string& text);
// Reads the kept data of the key into `states` (which is cleared first when there is any).
// No file is success with 0 photos.
StoreResult RestoreInspectionStore(const std::string& key, const TDBExpInp& format, TPctStateList& states);

}  // namespace velview
