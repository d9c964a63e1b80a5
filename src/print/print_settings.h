// The settings of the photo-list print, kept in the per-user store, with the values a first
// run takes and the ones "初期設定" puts back.
#pragma once

#include <string>
#include <vector>

namespace velview {

// A colour as the store keeps it: 0x00BBGGRR.
using ColourRef = int;
// The 16 basic colours the colour lists offer, in their order (black first, white last).
const std::vector<ColourRef>& BasicColours();
// The Japanese name of a basic colour ("黒" …); empty for other colours.
std::string ColourName(ColourRef c);
inline int ColourRed(ColourRef c) { return c & 0xFF; }
inline int ColourGreen(ColourRef c) { return (c >> 8) & 0xFF; }
inline int ColourBlue(ColourRef c) { return (c >> 16) & 0xFF; }

// The Mincho face the print asks for by default, and the Gothic face of the footer date.
constexpr const char* kDefaultPrintFont = "ＭＳ 明朝";
constexpr const char* kFooterDateFont = "ＭＳ ゴシック";

struct PrintItemStyle {
    bool selected = false;
    ColourRef colour = 0;
    std::string font = kDefaultPrintFont;
};

enum class FillOrder : int { Down = 0, Across = 1 };  // "縦↓", "横→"
enum class TitleAlign : int { Left = 0, Centre = 1, Right = 2 };

struct TIdxPrinSet {
    // Stored print-target switches; the choice made in a dialog is not written back.
    int SelPCT = 0, SelFolder = 1, UnderPcts = 0;
    int PrintSpeed = 2;
    int SDEQuality = 2;  // the printer dialog's speed slider, 0 (quality) … 4 (speed)
    // One entry per print item of the standard's item list (PrintItems), in that order.
    std::vector<PrintItemStyle> items;
    int RetuNum = 4, RetuInt = 9;  // columns 1-10, column gap 0-50 mm
    int GyoNum = 8, GyoInt = 6;    // rows 1-15, row gap 0-50 mm
    FillOrder PrnHoko = FillOrder::Across;
    bool PrnWaku = false;     // print each cell's frame
    bool PrnStretch = false;  // stretch photos to their box
    bool PrnFrqPctOnly = false, PrnDaiPctOnly = false, PrnNGPctOnly = false;
    bool PrnDateDisable = true;  // true: the footer date is printed (the name is historical)
    bool PrnMarkDisable = true;  // true: the footer mark is printed
    bool PrnAllPage = true;
    int PrnStPage = 1, PrnEdPage = 1;
    std::string PaperSize = "A4";
    int PaperOrient = 0;  // 0 portrait, 1 landscape
    int MgnUp = 15, MgnDw = 15, MgnLf = 15, MgnRg = 15;
    std::string Titl;  // at most 80 characters
    int TtlSansyo = 1;
    std::string TitlFonName = kDefaultPrintFont;
    int TtlFonSize = 10;  // 8-72 points
    ColourRef TtlFonColor = 0;
    TitleAlign TtlAlign = TitleAlign::Left;
    bool Ttl2Out = true;

    // First-use values for an item list of `itemCount` entries (item 1 alone selected).
    static TIdxPrinSet FirstUse(int itemCount);
    // "初期設定": the reset values; switches the store keeps as they are stay.
    void Reset();
    // Values brought into their ranges (a store edited by hand, a command line).
    void Clamp();

    // Reads the store (section "VelXMLViewer\IdxPrint"); missing values take the first-use
    // ones. `dtdType` decides the item list and the item suffix.
    static TIdxPrinSet Load(int dtdType);
    void Save(int dtdType) const;
};

// The key suffix of item `number` (1-based in the item list): " 3", or " 3A" for standards of
// DTD type above 1, whose item list is stored apart.
std::string PrintItemSuffix(int number, int dtdType);

// The title, cut to 80 characters.
std::string LimitTitle(const std::string& title);

}  // namespace velview
