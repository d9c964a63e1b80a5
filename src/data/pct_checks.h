// The record checks against the current applicable standard: which field each standard item
// is, and the required, length, class, prefix and rule checks with the cell colours.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ent/ent_items.h"
#include "ent/ent_type_kss.h"
#include "ent/item_layouts.h"
#include "ent/standard_flags.h"

namespace velview {

class TCustomPctInfo;

// Everything the checks read from the current standard, taken once per standard.
struct CheckContext {
    std::string code;
    int dtdType = 5;
    int variantClass = 8;
    bool workTypeCheck = true;
    ItemLayout layout = ItemLayout::Type5;
    std::shared_ptr<const StandardDependentFlags> flags;
    TEntItems photoItems;
    TEntTypeKss kss;
    std::array<int, 52> itemOfField{};
    std::vector<int> fieldOfItem;  // per layout item
    std::vector<int> maxLength;    // per layout item, with the overrides
    std::vector<std::string> majorCategories;
    std::vector<std::string> photoCategories;
    bool ruleActive = false;
    // The relation check's master is a transcription of the published list: only then is a
    // name it lacks a fault (with a representative master it is a note).
    bool ruleTranscribed = false;

    int ItemOf(int f) const { return (f >= 0 && f < 52) ? itemOfField[static_cast<std::size_t>(f)] : -1; }
    int FieldOf(int item) const;
    // The requirement level of the field's item; 4 when the layout has no item for it.
    int Level(int f) const;
};

// The context of the current standard; rebuilt when the standard (or its data) changed.
std::shared_ptr<const CheckContext> CurrentCheckContext();
// Forget the cached context, e.g. after the user switched the relation check.
void InvalidateCheckContext();

int ItemOfField(int f);
int FieldOfItem(int item);
int FieldLevel(int f);
int ItemMaxLength(int item);

// A grid cell's background: the window colour or an RGB colour.
struct CellColour {
    bool window = true;
    std::uint8_t r = 255, g = 255, b = 255;
    static CellColour Window() { return {}; }
    static CellColour Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {false, r, g, b}; }
    bool operator==(const CellColour&) const = default;
};
constexpr std::uint8_t kRequiredFaultRgb[3] = {255, 187, 187};
constexpr std::uint8_t kOtherFaultRgb[3] = {255, 255, 176};

CellColour CheckColour(const TCustomPctInfo& record, int item);

// The length the length check measures for field f: CP932 bytes (characters under layout D);
// file names without their folder; for a list field its longest entry.
std::size_t MeasuredFieldLength(const TCustomPctInfo& record, int f);
// The unit of that length for messages: "バイト", or "文字" under layout D.
const char* LengthUnit();

// The first character of a field (of any entry of a list field) that CP932 cannot hold, for
// the character fault: the character as UTF-8 and its code point, or an invalid byte.
struct NonCp932Char {
    std::string character;
    char32_t codePoint = 0;
    bool invalidByte = false;
};
std::optional<NonCp932Char> FirstNonCp932InField(const TCustomPctInfo& record, int field);

// The relation-check result of a record's fields 0-4 (2 = complete).
int RuleResult(const TCustomPctInfo& record);

}  // namespace velview
