// The whole result of a check as one list: the record faults and the findings of every photo
// together, photo by photo, then the findings of the delivery as a whole. The command line's
// CSV and the viewer's check-result window show this list.
#pragma once

#include <string>
#include <vector>

#include "checks/delivery_check.h"
#include "checks/findings.h"

namespace velview {

struct CheckListRow {
    int photo = 0;                                    // 1-based; 0 for the delivery as a whole
    std::string serial;                               // the photo's シリアル番号
    std::string file;                                 // the photo file, or the file the finding names
    bool record = false;                              // a record fault (family "項目値", always an error)
    FindingFamily family = FindingFamily::Structure;  // of a finding
    Severity severity = Severity::Error;
    std::string code;  // the finding's code, or the fault kind's key ("required")
    std::string item;
    int line = 0;  // in PHOTO.XML; 0 when none
    std::string value;
    std::string message;
};

// "項目値" for a record fault, else the family's text.
std::string RowFamilyText(const CheckListRow& row);
// "record" for a record fault, else the family's key.
std::string RowFamilyKey(const CheckListRow& row);

std::vector<CheckListRow> CheckListRows(const TDBExpInp& format, const DeliveryReport& report,
                                        const FindingsReport& findings);

}  // namespace velview
