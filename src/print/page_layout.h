// The page of the photo-list print in millimetres: paper, title band, the grid of cells with
// their photo and text boxes, and the footer, as data that a painter draws; the page count and
// the page range.
#pragma once

#include <string>
#include <vector>

#include "print/print_settings.h"

namespace velview {

struct RectMm {
    double x = 0, y = 0, w = 0, h = 0;
    double Right() const { return x + w; }
    double Bottom() const { return y + h; }
};

struct Paper {
    const char* name;      // "B5", "A4", "B4", "A3"
    double height, width;  // portrait, in mm
    int code;              // the paper code of the picture properties (portrait)
};
// The papers in the order offered: B5, A4, B4, A3.
const std::vector<Paper>& Papers();
// The paper of a name; A4 for an unknown one.
const Paper& PaperOf(const std::string& name);
// The paper code of the page: B5 13, B4 12, A3 3, A4 4, plus 64 for landscape.
int PaperCode(const std::string& name, bool landscape);

constexpr double kPointMm = 25.4 / 72.0;      // one typographic point
constexpr double kTitleGapMm = 8;             // between the title band and the first row
constexpr double kFooterMm = 4.5;             // the footer band above the bottom margin
constexpr double kMarkAspect = 180.0 / 35.0;  // the footer mark, width to height
constexpr double kItemFontPt = 10;            // every item line

struct PhotoCell {
    RectMm cell;   // the frame
    RectMm photo;  // the photo box
    RectMm text;   // the text box (empty without selected items)
    int column = 0, row = 0;
};

struct PhotoPageLayout {
    // False when a cell or a photo box would have no size (too many columns or rows for the
    // gaps, margins and title); `problem` says why, and nothing can be printed.
    bool valid = false;
    std::string problem;
    double paperWidth = 0, paperHeight = 0;  // as the page lies (landscape swaps them)
    RectMm area;                             // the paper less the margins
    RectMm title;                            // the title band at the top of the area
    double cellWidth = 0, cellHeight = 0, textHeight = 0;
    std::vector<PhotoCell> cells;  // one per position on the page, in fill order
    RectMm footer;                 // the band at the bottom of the area
    RectMm mark;                   // the mark at the right end of the footer
    RectMm date;                   // where the footer date ends (right-aligned in this box)
    double dateHeight = 3.15;      // the date's character height
    int PerPage() const { return static_cast<int>(cells.size()); }
};

// The layout for the settings with `selectedItems` item lines per cell.
PhotoPageLayout LayoutPhotoPage(const TIdxPrinSet& s, int selectedItems);
// Pages needed for `photos` at `perPage` photos a page (0 without a usable layout).
int PageCount(int photos, int perPage);

// The pages printed, 1-based and inclusive.
struct PageRange {
    int first = 1, last = 0;
    int Count() const { return last >= first ? last - first + 1 : 0; }
};
// "すべて", or "ページ指定" from the settings, kept inside 1 … pages.
PageRange PrintedPages(const TIdxPrinSet& s, int pages);
// The dialog's two boxes: raising the start above the end raises the end; lowering the end
// below the start lowers the start. Both stay inside 1 … pages.
void SetRangeStart(TIdxPrinSet& s, int first, int pages);
void SetRangeEnd(TIdxPrinSet& s, int last, int pages);

// The footer date as printed: "[yyyy/mm/dd]"; empty for no date.
std::string FooterDateText(int year, int month, int day);

}  // namespace velview
