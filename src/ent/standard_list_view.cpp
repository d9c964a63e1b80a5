/*
 * Filters the standard list for the selection dialog and keeps that filter in the viewer settings.
 * A StandardFilter is stored per kind of standard, keyed by FilterSuffix, as
 * "group,district,field" text plus a newest-only flag. TEntTypeListMgr::Filter rebuilds the shown
 * list positions and marks where the appended national rows begin. FilterShowing falls back to the
 * in-use standard's own filter so that standard stays visible. RowText, IsNationalRow and
 * GuidanceFor then supply what each row and the text above the list show.
 */
#include "ent/standard_list_view.h"

#include <cstdio>
#include <map>

#include "common/ext_registry.h"
#include "common/ext_string_list.h"
#include "ent/user_standards.h"

namespace velview {

const char* const kGroupNames[kGroupCount] = {"国の機関", "国の機関(公社・独立行政法人・公団・事業団)",
                                              "地方公共団体(都道府県)", "電子納品対象外", "ユーザー形式"};
const char* const kDistrictNames[11] = {"北海道", "東北", "関東", "甲信", "北陸", "中部",
                                        "近畿",   "中国", "四国", "九州", "沖縄"};
const char* const kFieldNames[3] = {"一般土木工事", "港湾土木工事", "農林土木工事"};

namespace {

// A group outside 0..kGroupCount-1, -1 included, is treated as the user group, so every entry
// lands in exactly one group.
int GroupOf(const TEntType& e) {
    const int g = e.Group(0);
    return g < 0 || g >= kGroupCount ? kUserGroup : g;
}

// Returns the lowest set bit among the first three: mask 6 (bits 1 and 2) gives 1, and a zero or
// negative mask gives -1.
int LowestField(int mask) {
    for (int bit = 0; bit < 3; ++bit)
        if (mask >= 0 && (mask & (1 << bit))) return bit;
    return -1;
}

bool HasField(const TEntType& e, int field) {
    const int mask = e.Group(2);
    return field >= 0 && field < 3 && mask >= 0 && (mask & (1 << field));
}

TExtRegistry ViewerSettings() { return TExtRegistry("frmViewer"); }

}  // namespace

StandardFilter FilterOfStandard(const TEntType& e) {
    StandardFilter f;
    f.group = GroupOf(e);
    f.district = e.Group(1);
    f.field = LowestField(e.Group(2));
    return f;
}

std::string FilterSuffix(const TEntType& e) {
    // Each kind of standard keeps its own stored filter. DTD version 2 is split by VariantClass,
    // versions 3 and 4 share "3", and every other value, 0 included, uses "5".
    switch (e.dtdVer) {
        case 1:
            return "1";
        case 2:
            return e.VariantClass() == 3 ? "Nou15" : e.VariantClass() == 5 ? "NDK14" : "2";
        case 3:
        case 4:
            return "3";
        default:
            return "5";
    }
}

StandardFilter LoadStandardFilter(const TEntType& inUse, bool fixedByFile) {
    const TExtRegistry reg = ViewerSettings();
    const std::string suffix = FilterSuffix(inUse);
    StandardFilter f = FilterOfStandard(inUse);
    // A standard fixed by file always shows its own group, and newestOnly stays false.
    if (fixedByFile) return f;
    const std::string stored = reg.ReadString("GroupIdx" + suffix, "");
    // Stored "2,4,1" reads as group 2, district 4, field 1. Parsing stops at the first field that
    // fails, and a failed read keeps the standard's own filter.
    int v[3] = {0, -1, -1};
    std::string_view rest = stored;
    bool read = !stored.empty();
    for (int i = 0; i < 3 && read; ++i) {
        const std::size_t comma = rest.find(',');
        read = ParseSettingsInteger(TrimControl(rest.substr(0, comma)), v[i]);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    // A stored value out of range is no choice of the user's.
    if (read && v[0] >= 0 && v[0] < kGroupCount && v[1] >= -1 && v[1] < 11 && v[2] >= -1 && v[2] < 3) {
        f.group = v[0];
        f.district = v[1];
        f.field = v[2];
    }
    f.newestOnly = reg.ReadBool("ETNew" + suffix, false);
    return f;
}

void SaveStandardFilter(const TEntType& inUse, const StandardFilter& f) {
    TExtRegistry reg = ViewerSettings();
    const std::string suffix = FilterSuffix(inUse);
    char text[48];
    // Writes the same three-number format that LoadStandardFilter parses.
    std::snprintf(text, sizeof text, "%d,%d,%d", f.group, f.district, f.field);
    reg.WriteString("GroupIdx" + suffix, text);
    reg.WriteBool("ETNew" + suffix, f.newestOnly);
}

void TEntTypeListMgr::Filter(const StandardFilter& f) {
    filter_ = f;
    shown_.clear();
    firstNational_ = -1;
    // Prefectural entries must also match the district and have the chosen field, so with no field
    // chosen none of them is shown.
    const bool prefectures = f.group == 2;
    for (int i = 0; i < list_.Count(); ++i) {
        const TEntType& e = list_.At(i);
        if (GroupOf(e) != f.group) continue;
        if (prefectures && (e.Group(1) != f.district || f.field < 0 || !HasField(e, f.field))) continue;
        shown_.push_back(i);
    }
    if (prefectures && f.field >= 0) {
        // Where the prefecture has no guideline of its own for the field, the national ones apply.
        firstNational_ = static_cast<int>(shown_.size());
        for (int i = 0; i < list_.Count(); ++i) {
            const TEntType& e = list_.At(i);
            if (GroupOf(e) == 0 && HasField(e, f.field) &&
                (e.name.find("国土交通省") != std::string::npos || e.name.find("農林水産省") != std::string::npos))
                shown_.push_back(i);
        }
    }
    if (!f.newestOnly || f.group == kUserGroup || f.group == kOutsideDeliveryGroup) return;
    // The newest edition of each agency: codes sharing their first characters.
    std::map<std::string, int> newest;
    // Prefectural codes compare on five characters and all others on four. The nationals appended
    // to the prefecture view are group 0, so they use four.
    const auto key = [&](const TEntType& e) { return e.code.substr(0, GroupOf(e) == 2 ? 5 : 4); };
    for (int i : shown_) {
        const TEntType& e = list_.At(i);
        // The first pass records the highest EditionNumber per key. If editions 3 and 5 share a
        // key, only the edition-5 entry survives the second pass.
        auto [it, fresh] = newest.try_emplace(key(e), e.EditionNumber());
        if (!fresh) it->second = std::max(it->second, e.EditionNumber());
    }
    std::vector<int> kept;
    int nationalsKept = -1;
    for (std::size_t r = 0; r < shown_.size(); ++r) {
        const TEntType& e = list_.At(shown_[r]);
        // The entry with id "53QE50JC" is always dropped under newest-only, whatever its edition.
        if (e.id == "53QE50JC" || e.EditionNumber() < newest[key(e)]) continue;
        // Records where the surviving national rows begin in the shortened list.
        if (firstNational_ >= 0 && static_cast<int>(r) >= firstNational_ && nationalsKept < 0)
            nationalsKept = static_cast<int>(kept.size());
        kept.push_back(shown_[r]);
    }
    // If no national row survived, the boundary moves to the end, so no row counts as national.
    if (firstNational_ >= 0) firstNational_ = nationalsKept < 0 ? static_cast<int>(kept.size()) : nationalsKept;
    shown_ = std::move(kept);
}

void TEntTypeListMgr::FilterShowing(const StandardFilter& f, const TEntType& inUse) {
    Filter(f);
    // The asked filter stands when the in-use standard is already shown or is not in the list at
    // all. Otherwise its own group is shown, with newestOnly false.
    if (RowOfId(inUse.id) >= 0 || list_.IndexOfId(inUse.id) < 0) return;
    Filter(FilterOfStandard(inUse));
}

int TEntTypeListMgr::EntryAt(int row) const {
    return row >= 0 && row < Count() ? shown_[static_cast<std::size_t>(row)] : -1;
}

int TEntTypeListMgr::RowOfId(std::string_view id) const {
    for (std::size_t r = 0; r < shown_.size(); ++r)
        if (list_.At(shown_[r]).id == id) return static_cast<int>(r);
    return -1;
}

bool TEntTypeListMgr::IsNationalRow(int row) const {
    return firstNational_ >= 0 && row >= firstNational_ && row < Count();
}

StandardRowText RowText(const TEntType& e, int row, bool inUse) {
    const StandardName n = SplitStandardName(e.name);
    // Rows are 0-based, so row 2 of the in-use standard shows "[3]".
    const std::string number = std::to_string(row + 1);
    return {inUse ? "[" + number + "]" : number, n.base, n.edition};
}

const char* const kNoEntriesRow = "（該当項目なし）";

StandardGuidance GuidanceFor(const StandardFilter& f, bool viewEmpty) {
    StandardGuidance g;
    switch (f.group) {
        // The prefecture view asks for a district first, then a field. Only once both are set does
        // it explain the national rows with the swatch.
        case 2:
            if (f.district < 0)
                g.lines = {"「地区」を選択してください。"};
            else if (f.field < 0)
                g.lines = {"「工事分野」を選択してください。"};
            else {
                g.lines = {"発注元の「基準(案)」が一覧にない場合は、", "の中から選択してください。"};
                g.swatch = true;
            }
            break;
        case kUserGroup:
            if (viewEmpty)
                g.lines = {"記入必要度やデータ表現の変更が必要な場合は、適用基準（案）",
                           "を新規作成・複写し、ユーザー形式としてここに登録できます。"};
            else
                g.lines = {"ユーザー形式を使用する場合は、以下の中から選択してください。",
                           "※この形式は、記入必要度やデータ表現の編集が可能です。"};
            break;
        default:
            g.lines = {"この工事に適用する適用基準（案）を選択してください。"};
    }
    return g;
}

const char* const kChooseABaseFirst =
    "元となる適用基準（案）を選択してください。\r\r【ユーザー形式作成方法】\r"
    "  1. 「国の機関」などのグループから、元となる適用基準（案）を選択します。\r"
    "  2. 「新規」または「複写」をクリックします。\r"
    "  3. 作成した適用基準（案）は「ユーザー形式」に表示され、記入必要度やデータ表現を編集できます。";

const char* const kSwitchingToUserGroup =
    "「新規作成」「複写」「取り込み」を行った適用基準（案）は 「ユーザー形式」 に表示されるため、\r「ユーザー形式」 "
    "に切り替えます。";

}  // namespace velview
