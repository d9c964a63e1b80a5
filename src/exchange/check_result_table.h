// The check result as a table: one row per record fault or finding, for the CSV file (and a
// printout) in the conventions of the inspection history.
#pragma once

#include <vector>

#include "checks/check_list.h"
#include "exchange/inspection_exchange.h"

namespace velview {

// Columns "写真番号", "シリアル番号", "ファイル名", "分類", "重要度", "コード", "項目", "行",
// "値", "内容". A character CP932 cannot hold is written as "[U+XXXX]", so that a fault about
// such a character can itself be written.
OutputTable CheckResultTable(const std::vector<CheckListRow>& rows);

}  // namespace velview
