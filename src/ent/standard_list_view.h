// The selection dialog's view of the standard list: the filter by selection group, district,
// field and newest edition, the rows it shows, the guidance line above them, and the filter
// kept in the settings per kind of standard.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ent/ent_type_list.h"

namespace velview {

// Group 0-4, district (index into kDistrictNames, -1 none), field (bit 0-2 of the field mask,
// -1 none), and whether only the newest edition of each agency is shown.
struct StandardFilter {
    int group = 0;
    int district = -1;
    int field = -1;
    bool newestOnly = false;
    bool operator==(const StandardFilter&) const = default;
};

inline constexpr int kGroupCount = 5;
inline constexpr int kUserGroup = 4;
inline constexpr int kOutsideDeliveryGroup = 3;  // not offered in the viewer
extern const char* const kGroupNames[kGroupCount];
extern const char* const kDistrictNames[11];
extern const char* const kFieldNames[3];

// The filter that shows a standard's own group: its group (-1 counts as 4), district and the
// lowest field of its mask.
StandardFilter FilterOfStandard(const TEntType& standard);
// The settings suffix of the kind of standard in use: "1", "Nou15", "NDK14", "2", "3", "5".
std::string FilterSuffix(const TEntType& standard);
// "GroupIdx" + suffix and "ETNew" + suffix of the main window's settings; the standard's own
// group when nothing is stored or the standard is fixed by "VELVIEW.TIN" (newest-only then off).
StandardFilter LoadStandardFilter(const TEntType& inUse, bool fixedByFile);
void SaveStandardFilter(const TEntType& inUse, const StandardFilter& filter);

// A filtered view over a list (which must outlive it): the list positions shown, in order.
class TEntTypeListMgr {
public:
    explicit TEntTypeListMgr(const TEntTypeList& list) : list_(list) {}

    // Group g shows its entries (-1 counting as 4); group 2 only those of the district that
    // have the field, followed by the national standards of 国土交通省 and 農林水産省 with that
    // field. With newest-only, among entries outside group 4 whose codes share their first
    // four characters (five in group 2) only the newest edition stays.
    void Filter(const StandardFilter& filter);
    const StandardFilter& CurrentFilter() const { return filter_; }
    // The list positions shown, in display order.
    const std::vector<int>& FCurListIDList() const { return shown_; }
    int Count() const { return static_cast<int>(shown_.size()); }
    int EntryAt(int row) const;
    int RowOfId(std::string_view id) const;
    // A national standard shown in the prefectures' view (drawn on light blue).
    bool IsNationalRow(int row) const;
    // Filters as asked; when the standard in use is not shown, once more with its own group.
    void FilterShowing(const StandardFilter& filter, const TEntType& inUse);

private:
    const TEntTypeList& list_;
    StandardFilter filter_;
    std::vector<int> shown_;
    int firstNational_ = -1;
};

// The texts of a row: "NO." (the in-use row's number in brackets, "[3]"), the name's base and
// its edition. An empty view shows one row "1", "（該当項目なし）".
struct StandardRowText {
    std::string number, base, edition;
};
StandardRowText RowText(const TEntType& standard, int row, bool inUse);
extern const char* const kNoEntriesRow;

// The guidance above the list; `swatch` asks for the light-blue sample between the two lines.
struct StandardGuidance {
    std::vector<std::string> lines;
    bool swatch = false;
};
StandardGuidance GuidanceFor(const StandardFilter& filter, bool viewEmpty);

// Told when "新規" or "複写" finds nothing selected.
extern const char* const kChooseABaseFirst;
// Told once when a new, copied or imported standard moves the view to the user group.
extern const char* const kSwitchingToUserGroup;

}  // namespace velview
