#include "print/print_items.h"

#include "data/construction_file.h"

namespace velview {

std::vector<PrintItem> PrintItems(int dtdType) {
    std::vector<PrintItem> items = {{"ファイル名", kFileNameItem}};
    // 写真ファイル日本語名 exists from the second edition of the format on.
    if (dtdType > 1) items.push_back({"ファイル日本語名", fld::PctFJN});
    items.insert(items.end(), {{"大分類", fld::PctLBn},
                               {"写真区分", fld::PctKbn},
                               {"工種", fld::KshNam},
                               {"種別", fld::SbtNam},
                               {"細別", fld::SaiNam},
                               {"写真タイトル", fld::PctTtl},
                               {"撮影箇所", fld::PctPlc},
                               {"撮影年月日", fld::PctYMD}});
    return items;
}

std::string PrintItemValue(const TCustomPctInfo& record, const PrintItem& item) {
    if (item.field != kFileNameItem) return record.GetField(item.field);
    const std::string_view path = record.FieldView(fld::PctFNm);
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::vector<TitleChoice> TitleChoices(int dtdType, const std::string& className, const TKojiInformation& koji,
                                      const std::filesystem::path& constructionFile) {
    // A value the delivery lacks comes from the construction-management file, read once.
    const auto either = [&](int field, std::initializer_list<const char*> elements) {
        std::string v = koji.Get(field);
        if (!v.empty() || constructionFile.empty()) return v;
        for (const char* e : elements)
            if (v = FirstElementText(constructionFile, e); !v.empty()) break;
        return v;
    };
    std::vector<TitleChoice> list = {{"（なし）", ""}, {"分類名", className}};
    const std::string number = either(2, {"工事番号", "案件番号"});
    const std::string route = either(3, {"路線水系名等"});
    if (dtdType == 3) {
        list.push_back({"案件番号", number});
        list.push_back({"路線河川名等", route});
    } else {
        list.push_back({"工事番号", number});
        // Edition 1 names the route "河川路線名等", edition 5 standards "路線水系名等".
        const char* routeLabel = dtdType == 1 ? "河川路線名等" : dtdType == 5 ? "路線水系名等" : "河川-路線名等";
        list.push_back({routeLabel, route});
    }
    list.push_back({"工事名称", either(4, {"工事名称"})});
    list.push_back({"工事箇所", koji.Get(5)});
    return list;
}

}  // namespace velview
