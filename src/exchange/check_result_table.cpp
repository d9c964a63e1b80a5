#include "exchange/check_result_table.h"

#include <cstdio>

#include "common/text_encoding.h"

namespace velview {

namespace {

// The text with every character CP932 lacks written as its code point.
std::string Storable(std::string_view s) {
    std::string out;
    for (std::size_t at; (at = text::FirstNonCp932(s)) != std::string_view::npos;) {
        out.append(s.substr(0, at));
        std::size_t pos = at;
        char32_t cp = 0;
        char buf[16];
        if (text::NextCodePoint(s, pos, cp))
            std::snprintf(buf, sizeof buf, "[U+%04X]", static_cast<unsigned>(cp));
        else
            std::snprintf(buf, sizeof buf, "[0x%02X]", static_cast<unsigned char>(s[at]));
        out += buf;
        s.remove_prefix(pos);
    }
    out.append(s);
    return out;
}

}  // namespace

OutputTable CheckResultTable(const std::vector<CheckListRow>& rows) {
    OutputTable t;
    t.headers = {"写真番号", "シリアル番号", "ファイル名", "分類", "重要度", "コード", "項目", "行", "値", "内容"};
    t.widths = {6, 8, 16, 8, 6, 8, 16, 6, 24, 60};
    for (const CheckListRow& r : rows)
        t.rows.push_back({r.photo > 0 ? std::to_string(r.photo) : std::string(), Storable(r.serial), Storable(r.file),
                          RowFamilyText(r), SeverityText(r.severity), r.code, Storable(r.item),
                          r.line > 0 ? std::to_string(r.line) : std::string(), Storable(r.value), Storable(r.message)});
    return t;
}

}  // namespace velview
