// The paged tables of the inspection history and the file information: A4 landscape, the
// columns sharing the width in proportion to the table's relative widths, the header row
// repeated at the top of every page, rows as tall as their longest wrapped cell.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "print/page_layout.h"

namespace velview {

struct TablePageSetup {
    double paperWidth = 297, paperHeight = 210;  // A4 landscape
    double marginLeft = 13, marginTop = 18, marginRight = 13, marginBottom = 13;
    double lineHeight = 4;  // one text line of a row
    double fontPt = 9;      // "ＭＳ 明朝"
    double cellInsetLeft = 1, cellInsetRight = 2;
    double headerFontPt = 12;  // the page header, 5 mm above the table
    double headerGap = 5;
};

struct TableLayout {
    TablePageSetup setup;
    RectMm area;                  // the table's printable area
    std::vector<RectMm> columns;  // x and width of each column (y, h unused)
    int linesPerPage = 0;         // lines of row height on a page, the header row included
    RectMm header;                // the page header band above the table
    RectMm footer;                // the bottom margin, where "- n -" is centred
    // The width text has in a column (the column less its insets).
    double TextWidth(std::size_t column) const;
};

// The columns for the relative widths; every page holds at least the header and one line.
TableLayout LayoutTable(const std::vector<int>& relativeWidths, const TablePageSetup& setup = {});

// The data rows of each page as [first, last) ranges, given the lines each row takes when its
// cells are wrapped (the header row takes `headerLines`). A row never splits; a row taller
// than a page gets a page of its own and is cut there (`RowLinesOnPage` tells how many lines).
std::vector<std::pair<int, int>> PaginateRows(const std::vector<int>& rowLines, int headerLines, int linesPerPage);
// The lines of a row that fit on a page below the header.
int RowLinesOnPage(int rowLines, int headerLines, int linesPerPage);

// "工事名称：" and the construction name, cut to 251 bytes and "..." when longer than 255
// bytes (counted as the delivery's files count them, in Shift_JIS).
std::string TableHeaderText(const std::string& constructionName);
// "- 3 -".
std::string TablePageNumberText(int page);

}  // namespace velview
