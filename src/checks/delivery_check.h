// The check of a loaded delivery against the current standard: per photo every fault of the
// record checks, the relation check, the characters and the photo and drawing files, each
// with the value, what was expected and a message for people.
#pragma once

#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "data/db_exp_inp.h"

namespace velview {

enum class FaultKind { Required = 0, Length, Class, Prefix, Rule, File, Character };
constexpr int kFaultKindCount = 7;
// The stable key of a kind ("required", "length", ...), for programs.
const char* FaultKindName(FaultKind k);
// The kind for people ("必須項目が未入力", "文字数超過", ...).
const char* FaultKindText(FaultKind k);
// The short Japanese name of a kind for summaries ("必須", "文字数", ...).
const char* FaultKindShortText(FaultKind k);

struct PhotoFault {
    FaultKind kind = FaultKind::Required;
    int field = -1;        // record field
    int item = -1;         // item of the standard (-1 when the field has none)
    std::string itemName;  // the standard's name of the item (the field's caption without one)
    std::string mark;      // the item's requirement level: "◎", "○", "△", "×"
    std::string value;     // the value as delivered (file names without their folder)
    int limit = -1;        // length: the maximum (-1 when the kind has none)
    int actual = -1;       // length: the measured length
    std::string detail;    // a stable detail for programs (file status, code point, result)
    std::string message;   // the whole fault for people, in Japanese
};

struct PhotoReport {
    int number = 0;      // 1-based position of the photo in the delivery
    std::string serial;  // its シリアル番号 as delivered
    std::string file;    // the photo file name as delivered
    std::vector<PhotoFault> faults;
    std::vector<std::string> notes;  // not faults: a file on another medium, a name a
                                     // representative master lacks
};

// What master the relation check used: none ran, a representative list of our own, or a
// transcription of the published list (or the user's own).
enum class RuleMaster { NotRun, Representative, Transcribed };

struct DeliveryReport {
    std::vector<PhotoReport> photos;  // empty when each report was handed on as it was made
    int photosChecked = 0;
    int photosWithFaults = 0;
    int notes = 0;
    std::array<int, kFaultKindCount> faultsByKind{};
    RuleMaster ruleMaster = RuleMaster::NotRun;
    // The photo file of every photo as resolved (by photo number), for the checks that read
    // the files.
    std::vector<ResolvedFile> files;
};

// The media a delivery folder holds: what its own files name (INDEX_C.XML / INDEX_D.XML, a
// "DiskN" folder) and the メディア番号 of the photos whose files lie in it; `medium` when
// nothing tells. `files` are the resolved photo files by photo number.
std::set<int> MediaHeld(const TDBExpInp& format, const std::vector<ResolvedFile>& files, int medium);

// Checks every record of the format object; `medium` is the medium the data control read.
DeliveryReport CheckDelivery(const TDBExpInp& format, int medium);
// Where a check that keeps no photo's report hands its results: the resolved photo files once,
// before the first photo (the checks that read the files can run then), and each photo's
// report as it is made. The memory of such a check does not grow with the photos and faults.
struct CheckSink {
    std::function<void(const std::vector<ResolvedFile>& files)> filesResolved;
    std::function<void(PhotoReport&& photo)> photo;
};
// The report it returns has no photos (and the files).
DeliveryReport CheckDelivery(const TDBExpInp& format, int medium, const CheckSink& sink);

// The summary line for people: photos, photos with faults, load problems, notes, and the
// faults by kind.
std::string DeliverySummaryText(const DeliveryReport& report, std::size_t loadProblems);

}  // namespace velview
