// The automatic choice of the standard for a loaded delivery, the same in the viewer and on
// the command line.
#pragma once

#include <optional>
#include <string>

#include "ent/ent_type_list.h"

namespace velview {

class TDBExpInp;

// The two steps of the choice for PHOTO.XML data. The edition step is made at once: data of
// one document type cannot be checked against a standard of another. The 適用要領基準 step (the
// guideline the delivery names in its basic information or in INDEX_C.XML beside it) is found
// but left to the caller, which may offer it.
struct StandardMatch {
    std::optional<std::string> editionMessage;  // the edition switch that was made
    std::optional<TEntType> byGuideline;        // the standard the guideline names, not yet current
    std::string guideline;
    // "適用要領基準 '…' に合わせて、使用する適用基準（案）を '…' に設定します。"
    std::string GuidelineMessage() const;
    // The message followed by "よろしいですか？" and the standard kept on "いいえ".
    std::string GuidelineQuestion(const TEntType& kept) const;
};
// With `remember` the edition switch is stored as the user's current standard.
StandardMatch MatchEditionAndFindGuideline(const TDBExpInp& format, const TEntTypeList& list, bool remember);
// Both steps made: the guideline's standard becomes current too (stored with `remember`).
// Returns the message of the switch that decided, none when the standard stayed.
std::optional<std::string> MatchStandardToLoadedDelivery(const TDBExpInp& format, const TEntTypeList& list,
                                                         bool remember);

// Whether the guideline step of this delivery was put to the user already (answered either
// way), so it is put once per delivery: a delivery is its data folder and the guideline it
// names. The newest answers are kept in the user's settings.
std::string GuidelineOfferKey(const std::string& dataFolder, const std::string& guideline);
bool GuidelineOfferAnswered(const std::string& key);
void NoteGuidelineOfferAnswered(const std::string& key);
inline constexpr int kGuidelineAnswersKept = 100;

}  // namespace velview
