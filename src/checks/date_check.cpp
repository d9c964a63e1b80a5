// Date findings: 撮影年月日 in the form of the edition and naming a real day, inside the
// construction period (工期 of the construction information or of INDEX_C.XML), not in the
// future, and the same day as the photo's Exif shooting date.
#include <cstdio>

#include "checks/finding_context.h"
#include "checks/findings.h"
#include "common/date_time.h"
#include "data/construction_file.h"
#include "data/field_index.h"
#include "data/photo_xml_reader.h"
#include "ent/standard_flags.h"

namespace velview {

namespace {

bool Digits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

// The form the edition writes: eight digits in edition 1, "yyyy-mm-dd" later.
bool InForm(std::string_view v, bool eightDigits) {
    if (eightDigits) return v.size() == 8 && Digits(v);
    return v.size() == 10 && v[4] == '-' && v[7] == '-' && Digits(v.substr(0, 4)) && Digits(v.substr(5, 2)) &&
           Digits(v.substr(8, 2));
}

std::string DayText(double day) {
    int y = 0, m = 0, d = 0;
    DecodeDate(day, y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

struct Period {
    double from = 0, to = 0;
    std::string source;
};

// The construction period: 工期開始日 / 工期終了日 of PHOTO.XML's 工事情報 (editions 1 and 2),
// else of the construction-management file beside the PHOTO folder.
Period ConstructionPeriod(const FindingContext& c) {
    Period p;
    std::string from = c.format.KojiInfo.Get(6), to = c.format.KojiInfo.Get(7);
    p.source = "工事情報";
    if (from.empty() && to.empty() && !c.format.BaseFolder.empty()) {
        const std::string name =
            c.standard->flags->KojKnrXMLName.empty() ? std::string("INDEX_C.XML") : c.standard->flags->KojKnrXMLName;
        const auto file = ConstructionFilePath(c.format.BaseFolder, name);
        from = FirstElementText(file, "工期開始日");
        to = FirstElementText(file, "工期終了日");
        p.source = file.filename().string();
    }
    p.from = DayOfDateText(from);
    p.to = DayOfDateText(to);
    if (p.from > 0 && p.to > 0 && p.from > p.to) p.from = p.to = 0;
    return p;
}

}  // namespace

void CheckDates(const FindingContext& c, FindingSink& sink) {
    const int edition = c.xml ? (c.xml->DtdVersion > 0 ? c.xml->DtdVersion : c.standard->dtdType) : 0;
    const bool eightDigits = edition == 1;
    const Period period = ConstructionPeriod(c);
    const std::string item = c.ItemName(fld::PctYMD);
    for (int n = 0; n < c.PhotoCount(); ++n) {
        const TEIPctInfo* r = c.Record(n);
        if (!r) continue;
        const std::string_view v = r->FieldView(fld::PctYMD);
        double day = 0;
        if (!v.empty()) {
            // The CSV formats have their own way of writing dates: only PHOTO.XML has a form to keep.
            if (c.xml && !InForm(v, eightDigits)) {
                Finding& f = c.AddForPhoto(sink, "D001", n, fld::PctYMD,
                                           item + ": 書式が違います" + QuotedValue(v) + "（" +
                                               (eightDigits ? "yyyymmdd の 8 桁" : "yyyy-mm-dd の 10 文字") + "）");
                f.value = std::string(v);
                f.expected = eightDigits ? "yyyymmdd" : "yyyy-mm-dd";
            }
            const bool readable = InForm(v, true) || InForm(v, false);
            day = readable ? DayOfDateText(v) : 0;
            if (readable && day == 0) {
                Finding& f =
                    c.AddForPhoto(sink, "D002", n, fld::PctYMD, item + ": 存在しない日付です" + QuotedValue(v));
                f.value = std::string(v);
            } else if (!readable && !c.xml) {
                Finding& f =
                    c.AddForPhoto(sink, "D002", n, fld::PctYMD, item + ": 日付として読めません" + QuotedValue(v));
                f.value = std::string(v);
            }
        }
        if (day > 0) {
            if (day > c.today) {
                Finding& f = c.AddForPhoto(
                    sink, "D004", n, fld::PctYMD,
                    item + ": 未来の日付です" + QuotedValue(v) + "（チェックした日 " + DayText(c.today) + "）");
                f.value = std::string(v);
                f.expected = "〜" + DayText(c.today);
            }
            if ((period.from > 0 && day < period.from) || (period.to > 0 && day > period.to)) {
                const std::string range = (period.from > 0 ? DayText(period.from) : std::string()) + "〜" +
                                          (period.to > 0 ? DayText(period.to) : std::string());
                Finding& f =
                    c.AddForPhoto(sink, "D003", n, fld::PctYMD,
                                  item + ": 工期（" + range + "、" + period.source + "）の外です" + QuotedValue(v));
                f.value = std::string(v);
                f.expected = range;
            }
        }
        // The photo's own record of the day.
        if (static_cast<std::size_t>(n) >= c.photoFacts.size()) continue;
        const PhotoFileFacts& facts = c.photoFacts[static_cast<std::size_t>(n)];
        if (!facts.probed || (facts.content != GraphicKind::Jpeg && facts.content != GraphicKind::Svg)) continue;
        const double exifDay = DayOfDateText(facts.exifDate);
        if (exifDay == 0) {
            Finding& f = c.AddForPhoto(sink, "D006", n, fld::PctFNm,
                                       "写真ファイルに Exif の撮影日時（DateTimeOriginal）がありません");
            f.item = item;
            f.line = c.LineOf(n, fld::PctYMD);
            f.value = facts.exifDate;
        } else if (day > 0 && exifDay != day) {
            Finding& f =
                c.AddForPhoto(sink, "D005", n, fld::PctYMD,
                              item + QuotedValue(v) + " は写真の Exif の撮影日 " + DayText(exifDay) + " と違います");
            f.value = std::string(v);
            f.expected = DayText(exifDay);
        }
    }
}

}  // namespace velview
