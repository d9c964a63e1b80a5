// The items of a standard as the standard dialog and `velview-cli standards show` present them:
// per group the item names, requirement levels, character classes and maximum lengths; which
// groups a standard shows; the classes a user may choose; and the work-type levels that the
// work-type check asks for.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "ent/ent_items.h"
#include "ent/item_layouts.h"

namespace velview {

class TEntType;

// The item layout of a standard (layout D, H or its DTD type).
ItemLayout LayoutOf(const TEntType& standard);

struct StandardItemRow {
    std::string name;  // empty for an item beyond the layout's table
    int level = 4;     // 1-4
    int cls = 4;       // the class digit
    int maxLength = 0;
};
// One row per item of the group (the length of its requirement string).
std::vector<StandardItemRow> StandardItemRows(const TEntType& standard, ItemGroup group);

// The groups the standard dialog shows, in page order: photo, basic (unless the code's
// "CanSelectPhotoXML" is off), construction (only for DTD types 1 and 2 outside the expressway
// class, and unless "CanSelectPhotoXML" is off).
std::vector<ItemGroup> ShownItemGroups(const TEntType& standard);
// "写真情報", "基礎情報", "工事情報".
const char* ItemGroupTitle(ItemGroup group);

// The class digits a user may give an item under the standard's layout, in order (each with a
// label); the item's present digit is offered too when it is none of them.
std::vector<int> ClassChoices(const TEntType& standard, int present);

// The level texts of the chooser: " ◎ （必須記入）" … " × （記入不要）" for levels 1-4.
const char* LevelChoiceText(int level);

// The positions of 工種, 種別 and 細別 in the photo group; none when the layout has no such items.
std::optional<std::array<int, 3>> WorkTypeItemPositions(const TEntType& standard);
// The levels the work-type check needs: 工種 at 1 when the code's "Needksh" is on (else 2),
// 種別 and 細別 at 2. False when the layout has no such items.
bool WorkTypeLevelsReady(const TEntType& standard);
void SetWorkTypeLevels(TEntType& standard);
// "ここをチェックするには、" + the code's "KssMsg" + … "変更してもよろしいですか？".
std::string WorkTypeLevelsQuestion(const TEntType& standard);
// The caption of the work-type check option, prefixed with the code's "LBnKbnMstName"
// ("写真区分" when the code names none).
std::string WorkTypeCheckCaption(const TEntType& standard);

// The explanation of the photo-category table (three lines).
extern const char* const kWorkTypeLegend[3];

}  // namespace velview
