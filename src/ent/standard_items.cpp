/*
 * Builds each item group's rows by pairing the standard's requirement and class strings with names
 * and maximum lengths from the layout tables. The layout is chosen from the DTD type, the code and
 * the code's IsHokkaidoSuiRinH27 flag. The file also decides which groups are shown and which
 * class digits are offered. It finds 工種, 種別 and 細別 by name to check, set and explain the levels
 * the work-type check needs.
 */
#include "ent/standard_items.h"

#include <algorithm>

#include "ent/ent_info.h"
#include "ent/ent_type.h"
#include "ent/standard_flags.h"

namespace velview {

ItemLayout LayoutOf(const TEntType& e) {
    return LayoutFor(e.dtdVer, e.code, StandardFlagsPtr(e.code)->IsHokkaidoSuiRinH27);
}

std::vector<StandardItemRow> StandardItemRows(const TEntType& e, ItemGroup g) {
    const auto flags = StandardFlagsPtr(e.code);
    const ItemLayout layout = LayoutFor(e.dtdVer, e.code, flags->IsHokkaidoSuiRinH27);
    std::vector<NamedItem> named;
    if (g == ItemGroup::Basic) {
        named = BasicItems(layout, e.code);
    } else if (g == ItemGroup::Construction) {
        named = ConstructionItems(e.dtdVer, e.VariantClass(), e.code);
    } else {
        // Photo lengths come from PhotoItemMaxLength item by item so the code's extension-length
        // overrides apply; IsKokH22 changes only the names.
        const auto names = PhotoItemNames(layout, flags->IsKokH22);
        for (std::size_t i = 0; i < names.size(); ++i)
            named.push_back({names[i], PhotoItemMaxLength(layout, e.code, flags->MaxExtLength_Pic, flags->MaxExtLength,
                                                          static_cast<int>(i))});
    }
    const TEntItems& items = e.Items(g);
    std::vector<StandardItemRow> rows;
    // Rows follow the standard's item count rather than the table: an item beyond the table gets
    // an empty name and length 0, and table entries beyond the count produce no row.
    for (int i = 0; i < items.Count(); ++i) {
        const NamedItem* n = i < static_cast<int>(named.size()) ? &named[static_cast<std::size_t>(i)] : nullptr;
        rows.push_back({n ? n->name : std::string(), items.Level(i), items.Class(i), n ? n->maxLength : 0});
    }
    return rows;
}

std::vector<ItemGroup> ShownItemGroups(const TEntType& e) {
    const bool files = StandardFlagsPtr(e.code)->CanSelectPhotoXML;
    std::vector<ItemGroup> groups{ItemGroup::Photo};
    if (files) groups.push_back(ItemGroup::Basic);
    // Variant class 5 gets no construction page, and the construction page also needs
    // CanSelectPhotoXML.
    if (files && e.dtdVer <= 2 && e.VariantClass() != 5) groups.push_back(ItemGroup::Construction);
    return groups;
}

const char* ItemGroupTitle(ItemGroup g) {
    switch (g) {
        case ItemGroup::Basic:
            return "基礎情報";
        case ItemGroup::Construction:
            return "工事情報";
        default:
            return "写真情報";
    }
}

std::vector<int> ClassChoices(const TEntType& e, int present) {
    const ItemLayout layout = LayoutOf(e);
    std::vector<int> digits;
    // Digits 1-8 are tried in order. Example: with labels for 1-4 and a present digit of 9, the
    // result is {9, 1, 2, 3, 4}.
    for (int d = 1; d <= 8; ++d)
        if (!ClassLabel(layout, e.dtdVer, d).empty()) digits.push_back(d);
    if (std::find(digits.begin(), digits.end(), present) == digits.end()) digits.insert(digits.begin(), present);
    return digits;
}

const char* LevelChoiceText(int level) {
    switch (level) {
        case 1:
            return " ◎ （必須記入）";
        case 2:
            return " ○ （条件付き必須記入）";
        case 3:
            return " △ （任意記入）";
        default:
            return " × （記入不要）";
    }
}

std::optional<std::array<int, 3>> WorkTypeItemPositions(const TEntType& e) {
    // By name, so that every layout (D and H included) finds its own positions.
    const auto names = PhotoItemNames(LayoutOf(e), false);
    std::array<int, 3> at{-1, -1, -1};
    const char* wanted[3] = {"工種", "種別", "細別"};
    // The first item with each name wins. The names are fetched with isKokH22 false, which affects
    // only the contractor-description name and not the three wanted ones.
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t k = 0; k < 3; ++k)
            if (names[i] == wanted[k] && at[k] < 0) at[k] = static_cast<int>(i);
    if (at[0] < 0 || at[1] < 0 || at[2] < 0) return std::nullopt;
    return at;
}

namespace {
// 工種 needs level 1 when Needksh is on and 2 otherwise; 種別 and 細別 always need 2.
std::array<int, 3> WantedLevels(const TEntType& e) { return {StandardFlagsPtr(e.code)->Needksh ? 1 : 2, 2, 2}; }
}  // namespace

bool WorkTypeLevelsReady(const TEntType& e) {
    const auto at = WorkTypeItemPositions(e);
    if (!at) return false;
    const auto want = WantedLevels(e);
    const TEntItems& items = e.Items(ItemGroup::Photo);
    // Each of the three levels must equal the wanted one exactly, so a stricter level such as 1
    // where 2 is wanted also fails.
    for (std::size_t k = 0; k < 3; ++k)
        if (items.Level((*at)[k]) != want[k]) return false;
    return true;
}

void SetWorkTypeLevels(TEntType& e) {
    const auto at = WorkTypeItemPositions(e);
    if (!at) return;
    const auto want = WantedLevels(e);
    // Only the three located items change, and a layout without them leaves the standard
    // untouched.
    for (std::size_t k = 0; k < 3; ++k) e.Items(ItemGroup::Photo).SetLevel((*at)[k], want[k]);
}

std::string WorkTypeLevelsQuestion(const TEntType& e) {
    std::string what;
    // The code's "KssMsg" takes precedence; when it is absent or empty, the text is built from
    // LevelMark of the wanted levels.
    if (TTreeIniItem* root = TEntInfo::Instance().ClassificationRoot(e.code))
        what = root->Values().ReadString("KssMsg");
    if (what.empty()) {
        const auto want = WantedLevels(e);
        what = std::string("工種・種別・細別を") + LevelMark(want[0]) + LevelMark(want[1]) + LevelMark(want[2]);
    }
    return "ここをチェックするには、" + what +
           "\rにする必要があります。\r\r工種・種別・細別の必要度を変更してもよろしいですか？";
}

std::string WorkTypeCheckCaption(const TEntType& e) {
    // The guide is the photo-category table; a code that names no master of its own says so.
    std::string prefix = StandardFlagsPtr(e.code)->LBnKbnMstName;
    if (prefix.empty()) prefix = "写真区分";
    return prefix + "の記入目安に従って、工種・種別・細別の入力状態のチェックを行う";
}

const char* const kWorkTypeLegend[3] = {"※ ○：記入", "△：記入可能な場合は記入", "×：記入は不要とし、空欄とする"};

}  // namespace velview
