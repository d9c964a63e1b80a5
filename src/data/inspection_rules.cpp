#include "data/inspection_rules.h"

#include <algorithm>

#include "common/ext_registry.h"
#include "common/ext_string_list.h"

namespace velview {

InspectionState CommentStateSetting() {
    return CommentStateOf(TExtRegistry("frmViewer").ReadInteger("InpIspCmtSet", 2));
}

InspectionState CommentStateOf(int setting) {
    return setting == 1 ? InspectionState::Inspected : InspectionState::Findings;
}

void SetInspectionState(TPctStateList& list, int photo, InspectionState state) {
    if (photo < 0) return;
    list.Item(photo).SetState(state);
}

bool SetInspectionComment(TPctStateList& list, int photo, const std::string& text, InspectionState commentState) {
    if (photo < 0) return false;
    TPctSateItem& item = list.Item(photo);
    item.comment = text;
    // Only a comment that says something marks an uninspected photo; clearing one is no
    // judgement about the photo.
    if (!text.empty() && item.State() == InspectionState::None) {
        item.SetState(commentState == InspectionState::Inspected ? InspectionState::Inspected
                                                                 : InspectionState::Findings);
        return true;
    }
    return false;
}

void SetInspectionStateAll(TPctStateList& list, const std::vector<int>& photos, InspectionState state) {
    for (int p : photos) SetInspectionState(list, p, state);
}

void SetPrintTarget(TPctStateList& list, const std::vector<int>& photos, bool on) {
    for (int p : photos)
        if (p >= 0) list.Item(p).SetPrintTarget(on);
}

void CommentHistory::Add(const std::string& text) {
    const std::string t(TrimControl(text));
    if (t.empty()) return;
    items_.erase(std::remove(items_.begin(), items_.end(), t), items_.end());
    items_.insert(items_.begin(), t);
    if (items_.size() > 20) items_.resize(20);
}

}  // namespace velview
