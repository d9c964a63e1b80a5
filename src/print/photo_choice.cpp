#include "print/photo_choice.h"

#include "checks/photo_filter.h"

namespace velview {

PrintFilterState FilterStateFor(int dtdType) {
    // The print offers the mark filters where the tree's filter panel offers them.
    const OfferedConditionSet offered = OfferedConditions(dtdType);
    PrintFilterState f;
    f.representativeEnabled = offered.representative;
    f.frequencyShown = offered.frequency;
    return f;
}

bool TargetAvailable(PrintTarget t, const PrintSource& source) {
    return !(t == PrintTarget::Marked ? source.targets : source.listed).empty();
}

PrintTarget InitialTarget(const TIdxPrinSet& s, const PrintSource& source) {
    const PrintTarget stored = s.SelPCT == 1 && s.SelFolder != 1 ? PrintTarget::Marked : PrintTarget::All;
    if (TargetAvailable(stored, source)) return stored;
    return stored == PrintTarget::Marked ? PrintTarget::All : PrintTarget::Marked;
}

std::vector<int> ChoosePrintPhotos(const PrintSource& source, PrintTarget target, const TIdxPrinSet& s, int dtdType,
                                   const TPctInfoList& photos, const TPctStateList& states) {
    const PrintFilterState f = FilterStateFor(dtdType);
    const bool representative = s.PrnDaiPctOnly && f.representativeEnabled;
    const bool frequency = s.PrnFrqPctOnly && f.frequencyShown;
    const bool findings = s.PrnNGPctOnly;
    std::vector<int> out;
    for (int n : target == PrintTarget::Marked ? source.targets : source.listed) {
        const TEIPctInfo* r = photos.At(n);
        if (!r) continue;
        if (representative && r->FieldView(fld::DaiPct) != "1") continue;
        if (frequency && r->FieldView(fld::FrqPct) != "1") continue;
        if (findings) {
            const TPctSateItem* st = states.Find(n);
            if (!st || st->State() != InspectionState::Findings) continue;
        }
        out.push_back(n);
    }
    return out;
}

void SetRepresentativeOnly(TIdxPrinSet& s, bool on) {
    s.PrnDaiPctOnly = on;
    if (on) s.PrnFrqPctOnly = false;
}

void SetFrequencyOnly(TIdxPrinSet& s, bool on) {
    s.PrnFrqPctOnly = on;
    if (on) s.PrnDaiPctOnly = false;
}

}  // namespace velview
