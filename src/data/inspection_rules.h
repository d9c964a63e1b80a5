// The rules of the inspection record: states, comments, bulk commands and print targets, as
// every inspection panel and command applies them.
#pragma once

#include <string>
#include <vector>

#include "data/pct_info.h"

namespace velview {

// What a comment typed for a "－" photo makes of its state: "指摘あり" (the default) or
// "検査済". Read from the main window's settings ("InpIspCmtSet": 1 検査済, 2 指摘あり).
InspectionState CommentStateSetting();
// The state a stored setting value names (1 検査済, anything else 指摘あり).
InspectionState CommentStateOf(int setting);

// Sets the state of a photo; nothing for photo -1.
void SetInspectionState(TPctStateList& list, int photo, InspectionState state);
// Stores a comment. A non-empty comment for a "－" photo also sets `commentState`
// (検査済 or 指摘あり); clearing a comment never changes the state. Returns whether the state
// changed.
bool SetInspectionComment(TPctStateList& list, int photo, const std::string& text, InspectionState commentState);
// The bulk commands: the state of every listed photo; comments are left as they are.
void SetInspectionStateAll(TPctStateList& list, const std::vector<int>& photos, InspectionState state);
// Print-target marks touch bit 0 only.
void SetPrintTarget(TPctStateList& list, const std::vector<int>& photos, bool on);

// The recent comments of a panel: up to 20, newest first, an equal older entry removed.
class CommentHistory {
public:
    void Add(const std::string& text);
    const std::vector<std::string>& Items() const { return items_; }

private:
    std::vector<std::string> items_;
};

}  // namespace velview
