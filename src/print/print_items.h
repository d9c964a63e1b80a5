// What a printed photo cell says and what the title may say: the print items of a standard,
// their values in a record, and the title choices of the "参照：" list.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "data/pct_info.h"

namespace velview {

struct PrintItem {
    std::string label;  // "ファイル名" …
    int field;          // the record field; kFileNameItem for the file name without folder
};
constexpr int kFileNameItem = -1;

// The items of the "表示項目" grid: "ファイル名", "ファイル日本語名" (standards of DTD type
// above 1 only), "大分類", "写真区分", "工種", "種別", "細別", "写真タイトル", "撮影箇所",
// "撮影年月日".
std::vector<PrintItem> PrintItems(int dtdType);
// The value an item prints for a record (no label).
std::string PrintItemValue(const TCustomPctInfo& record, const PrintItem& item);

struct TitleChoice {
    std::string label;  // "（なし）", "分類名", "工事番号" …
    std::string value;  // what choosing it puts into the title text
};
// The "参照：" list for a standard of `dtdType`: "（なし）", "分類名", the work number and
// route name in the standard's words, "工事名称", "工事箇所". Values come from the delivery's
// construction information, each of the first three from the construction-management file
// (`constructionFile`, may be empty) where the delivery has none.
std::vector<TitleChoice> TitleChoices(int dtdType, const std::string& className, const TKojiInformation& koji,
                                      const std::filesystem::path& constructionFile);

}  // namespace velview
