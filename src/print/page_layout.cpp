#include "print/page_layout.h"

#include <algorithm>
#include <cstdio>

namespace velview {

const std::vector<Paper>& Papers() {
    static const std::vector<Paper> list = {
        {"B5", 257, 182, 13}, {"A4", 297, 210, 4}, {"B4", 364, 257, 12}, {"A3", 420, 297, 3}};
    return list;
}

const Paper& PaperOf(const std::string& name) {
    for (const Paper& p : Papers())
        if (name == p.name) return p;
    return Papers()[1];
}

int PaperCode(const std::string& name, bool landscape) { return PaperOf(name).code + (landscape ? 64 : 0); }

PhotoPageLayout LayoutPhotoPage(const TIdxPrinSet& s, int selectedItems) {
    PhotoPageLayout L;
    const Paper& paper = PaperOf(s.PaperSize);
    const bool landscape = s.PaperOrient == 1;
    L.paperWidth = landscape ? paper.height : paper.width;
    L.paperHeight = landscape ? paper.width : paper.height;
    L.area = {double(s.MgnLf), double(s.MgnUp), L.paperWidth - s.MgnLf - s.MgnRg, L.paperHeight - s.MgnUp - s.MgnDw};
    const double W = L.area.w, H = L.area.h;
    const int columns = std::max(s.RetuNum, 1), rows = std::max(s.GyoNum, 1);

    const double T = s.TtlFonSize * kPointMm;
    L.title = {L.area.x, L.area.y, W, T};
    L.cellWidth = (W - (columns - 1) * s.RetuInt) / columns;
    L.cellHeight = (H - T - kTitleGapMm - 1 - kFooterMm - (rows - 1) * s.GyoInt) / rows;
    const double C = L.cellHeight;
    // One 10-point line per item, at most two thirds of the cell less 3 mm; never negative,
    // so that a small cell keeps its photo box instead of a text box of negative height.
    L.textHeight = std::max(0.0, std::min(selectedItems * kItemFontPt * kPointMm, C * 2 / 3 - 3));
    const double photoWidth = L.cellWidth - 2, photoHeight = C - L.textHeight - 3;

    L.footer = {L.area.x, L.area.Bottom() - kFooterMm, W, kFooterMm};
    const double markWidth = kFooterMm * kMarkAspect;
    L.mark = {L.area.Right() - markWidth, L.footer.y, markWidth, kFooterMm};
    // The date ends 1 mm left of the mark; without the mark at the right end of the area.
    const double dateRight = s.PrnMarkDisable ? L.mark.x - 1 : L.area.Right();
    L.date = {L.area.x, L.footer.y, dateRight - L.area.x, kFooterMm};

    char why[160] = "";
    if (W <= 0 || H <= 0)
        std::snprintf(why, sizeof why, "余白が用紙より大きいため印刷できません。");
    else if (L.cellWidth <= 0 || C <= 0 || photoWidth <= 0 || photoHeight <= 0)
        std::snprintf(why, sizeof why, "列数・段数と間隔に対して用紙が小さいため、写真を配置できません。");
    if (*why) {
        L.problem = why;
        return L;
    }
    L.valid = true;
    const bool across = s.PrnHoko == FillOrder::Across;
    for (int k = 0; k < columns * rows; ++k) {
        PhotoCell c;
        c.column = across ? k % columns : k / rows;
        c.row = across ? k / columns : k % rows;
        const double left = L.area.x + c.column * (L.cellWidth + s.RetuInt);
        const double top = L.area.y + T + kTitleGapMm + c.row * (C + s.GyoInt);
        c.cell = {left, top, L.cellWidth, C};
        c.photo = {left + 1, top + 1, photoWidth, photoHeight};
        if (selectedItems > 0 && L.textHeight > 0)
            c.text = {left + 1, top + C - L.textHeight - 1, photoWidth, L.textHeight};
        L.cells.push_back(c);
    }
    return L;
}

int PageCount(int photos, int perPage) {
    if (photos <= 0 || perPage <= 0) return 0;
    return (photos + perPage - 1) / perPage;
}

PageRange PrintedPages(const TIdxPrinSet& s, int pages) {
    if (pages <= 0) return {1, 0};
    if (s.PrnAllPage) return {1, pages};
    const int first = std::clamp(s.PrnStPage, 1, pages);
    return {first, std::clamp(s.PrnEdPage, first, pages)};
}

void SetRangeStart(TIdxPrinSet& s, int first, int pages) {
    s.PrnStPage = std::clamp(first, 1, std::max(pages, 1));
    if (s.PrnEdPage < s.PrnStPage) s.PrnEdPage = s.PrnStPage;
    s.PrnEdPage = std::min(s.PrnEdPage, std::max(pages, 1));
}

void SetRangeEnd(TIdxPrinSet& s, int last, int pages) {
    s.PrnEdPage = std::clamp(last, 1, std::max(pages, 1));
    if (s.PrnStPage > s.PrnEdPage) s.PrnStPage = s.PrnEdPage;
}

std::string FooterDateText(int year, int month, int day) {
    if (year <= 0 || month <= 0 || day <= 0) return {};
    char buf[48];
    std::snprintf(buf, sizeof buf, "[%04d/%02d/%02d]", year % 10000, month % 100, day % 100);
    return buf;
}

}  // namespace velview
