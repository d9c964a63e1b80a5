#include "print/table_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "common/text_encoding.h"

namespace velview {

double TableLayout::TextWidth(std::size_t column) const {
    if (column >= columns.size()) return 0;
    return std::max(0.0, columns[column].w - setup.cellInsetLeft - setup.cellInsetRight);
}

TableLayout LayoutTable(const std::vector<int>& relativeWidths, const TablePageSetup& setup) {
    TableLayout L;
    L.setup = setup;
    L.area = {setup.marginLeft, setup.marginTop, setup.paperWidth - setup.marginLeft - setup.marginRight,
              setup.paperHeight - setup.marginTop - setup.marginBottom};
    double total = 0;
    for (int w : relativeWidths) total += std::max(w, 0);
    double x = L.area.x;
    for (int w : relativeWidths) {
        const double width = total > 0 ? L.area.w * std::max(w, 0) / total : 0;
        L.columns.push_back({x, L.area.y, width, 0});
        x += width;
    }
    // Rounded down, so that the last row never runs into the bottom margin; at least the
    // header and one line.
    L.linesPerPage = std::max(2, static_cast<int>(std::floor(L.area.h / setup.lineHeight + 1e-9)));
    const double headerHeight = setup.headerFontPt * kPointMm;
    L.header = {L.area.x, L.area.y - setup.headerGap - headerHeight, L.area.w, headerHeight};
    L.footer = {L.area.x, L.area.Bottom(), L.area.w, setup.marginBottom};
    return L;
}

int RowLinesOnPage(int rowLines, int headerLines, int linesPerPage) {
    return std::clamp(rowLines, 1, std::max(1, linesPerPage - headerLines));
}

std::vector<std::pair<int, int>> PaginateRows(const std::vector<int>& rowLines, int headerLines, int linesPerPage) {
    std::vector<std::pair<int, int>> pages;
    const int room = std::max(1, linesPerPage - headerLines);
    int first = 0, used = 0;
    for (int i = 0; i < static_cast<int>(rowLines.size()); ++i) {
        const int lines = RowLinesOnPage(rowLines[static_cast<std::size_t>(i)], headerLines, linesPerPage);
        if (used > 0 && used + lines > room) {
            pages.emplace_back(first, i);
            first = i;
            used = 0;
        }
        used += lines;
    }
    if (!rowLines.empty()) pages.emplace_back(first, static_cast<int>(rowLines.size()));
    return pages;
}

std::string TableHeaderText(const std::string& name) {
    std::string shown = name;
    if (text::Cp932Length(shown) > 255) shown = text::CutToCp932Bytes(shown, 251) + "...";
    return "工事名称：" + shown;
}

std::string TablePageNumberText(int page) { return "- " + std::to_string(page) + " -"; }

}  // namespace velview
