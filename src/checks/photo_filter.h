// The filter test of one photo: the conditions of the classification tree's filter panel,
// shared by the tree and the command line.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velview {

class TDBExpInp;
class TEIPctInfo;
class TPctStateList;
class TComparisonFileList;
struct FilterFileFacts;

struct PhotoFilter {
    // Easy mode: the text must occur in the value of any tree level (empty: no condition).
    bool easyMode = false;
    std::string easyText;
    // Detailed mode: the value of each level must contain its text (empty: no condition).
    std::vector<std::string> levelTexts;
    // The record fields of the tree levels, top first.
    std::vector<int> levelFields;
    // 整理フラグ: the set flags 0-9 (only for standards of document type 1).
    std::vector<int> sortFlags;
    bool infoError = false;
    bool representative = false;
    bool frequency = false;
    bool inspected = false, findings = false, unchecked = false;
    bool noExifDate = false;
    bool tampered = false;
    bool duplicate = false;

    // Whether any condition is set (the tree is then "filtered" once a photo fails).
    bool Any() const;
};

// What the test needs beyond the record; the callbacks read files only when a condition
// asks for them.
struct FilterInputs {
    const TPctStateList* states = nullptr;
    // What the file conditions need of a photo's file, nullptr when it cannot be obtained
    // (another medium).
    std::function<const FilterFileFacts*(int photo)> fileFacts;
    // Whether the photo's file can be compared, and whether the duplicate search listed it.
    std::function<bool(int photo)> comparable;
    std::function<bool(int photo)> inComparisonList;
    // Cleared when a file's information could not be obtained: the result may be incomplete.
    bool allFilesAvailable = true;
};

// The conditions the filter panel offers for a standard of a document type: 整理フラグ only for
// document type 1 (the only edition with the item), 代表写真 from type 3, 提出頻度写真 from 5.
struct OfferedConditionSet {
    bool sortFlags = false;
    bool representative = false;
    bool frequency = false;
};
// The filter test ignores the conditions that are not offered.
OfferedConditionSet OfferedConditions(int dtdType);

// The 整理フラグ digits a text names: every digit 0-9 in it once, ascending; other characters
// are ignored ("3,1 1" names 1 and 3).
std::vector<int> ParseSortFlags(std::string_view text);
// The digits as the flag box shows them, "1,3"; "" for none.
std::string SortFlagsText(const std::vector<int>& flags);

// The filter's inputs for a loaded delivery: the inspection states, the file facts read by
// ReadFilterFacts, whether each photo's file is at hand, and the photos the duplicate search
// listed (`comparison` may be null when the duplicate condition is off).
FilterInputs MakeFilterInputs(const TDBExpInp& format, const TPctStateList& states,
                              const std::map<int, FilterFileFacts>& facts, TComparisonFileList* comparison);

// Reads the file facts the filter's file conditions (Exif date, tampering) need, for every photo
// whose file is at hand and whose facts `cache` does not hold yet, on worker threads;
// `progress(done, total)` as for ProbeFilterFactsAll. False when stopped.
bool ReadFilterFacts(const PhotoFilter& filter, const TDBExpInp& format, std::map<int, FilterFileFacts>& cache,
                     const std::function<bool(std::size_t done, std::size_t total)>& progress = {});
// The inputs' fileFacts answering from such a cache.
std::function<const FilterFileFacts*(int)> FactsFrom(const std::map<int, FilterFileFacts>& cache);

// True when the photo `photo` (its record `r`) passes every condition.
bool PassesFilter(const PhotoFilter& filter, const TEIPctInfo& r, int photo, FilterInputs& in);

// The photos 0 .. n-1 of `photos` that pass, in index order.
std::vector<int> FilterPhotos(const PhotoFilter& filter, const std::vector<const TEIPctInfo*>& photos,
                              FilterInputs& in);

}  // namespace velview
