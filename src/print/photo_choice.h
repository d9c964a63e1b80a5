// Which photos the photo-list print takes: the print targets or every listed photo, narrowed
// by the three filters that apply for the standard.
#pragma once

#include <vector>

#include "data/pct_info.h"
#include "print/print_settings.h"

namespace velview {

enum class PrintTarget {
    Marked,  // "選択された分類内でチェックが付いている写真"
    All,     // "選択された分類内の全写真"
};

// The filter boxes as the dialog offers them for a standard.
struct PrintFilterState {
    bool representativeEnabled = false;  // "代表写真のみ印刷": standards of DTD type above 2
    bool frequencyShown = false;         // "提出頻度写真のみ印刷": standards with that mark (type 5)
};
PrintFilterState FilterStateFor(int dtdType);

// The photos the command was given (photo numbers of the loaded delivery).
struct PrintSource {
    std::vector<int> listed;   // the photos of the current list, in list order
    std::vector<int> targets;  // those of them marked as print targets
};

// The choice the dialog starts with: the stored one, else the one that has photos.
PrintTarget InitialTarget(const TIdxPrinSet& s, const PrintSource& source);
// A choice whose list is empty cannot be taken.
bool TargetAvailable(PrintTarget t, const PrintSource& source);

// The photos printed, in list order: the chosen list with each filter that is checked,
// enabled and shown applied ("代表写真のみ印刷" 代表写真 "1", "指摘あり写真を印刷" state
// 指摘あり, "提出頻度写真のみ印刷" 提出頻度写真 "1").
std::vector<int> ChoosePrintPhotos(const PrintSource& source, PrintTarget target, const TIdxPrinSet& s, int dtdType,
                                   const TPctInfoList& photos, const TPctStateList& states);

// Checking one of "代表写真のみ印刷" and "提出頻度写真のみ印刷" clears the other.
void SetRepresentativeOnly(TIdxPrinSet& s, bool on);
void SetFrequencyOnly(TIdxPrinSet& s, bool on);

}  // namespace velview
