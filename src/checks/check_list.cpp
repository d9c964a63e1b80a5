#include "checks/check_list.h"

#include <algorithm>

namespace velview {

std::string RowFamilyText(const CheckListRow& row) { return row.record ? "項目値" : FamilyText(row.family); }
std::string RowFamilyKey(const CheckListRow& row) { return row.record ? "record" : FamilyKey(row.family); }

std::vector<CheckListRow> CheckListRows(const TDBExpInp& format, const DeliveryReport& report,
                                        const FindingsReport& findings) {
    std::vector<CheckListRow> rows;
    std::size_t next = 0;  // the next finding to place
    const auto& list = findings.findings;
    auto addFinding = [&](const Finding& f, const std::string& serial) {
        CheckListRow r;
        r.photo = f.photo;
        r.serial = serial;
        r.file = f.file;
        r.family = f.Family();
        r.severity = f.GetSeverity();
        r.code = f.Code();
        r.item = f.item;
        r.line = f.line;
        r.value = f.value;
        r.message = f.message;
        rows.push_back(std::move(r));
    };
    for (const PhotoReport& p : report.photos) {
        for (const PhotoFault& fault : p.faults) {
            CheckListRow r;
            r.photo = p.number;
            r.serial = p.serial;
            r.file = p.file;
            r.record = true;
            r.code = FaultKindName(fault.kind);
            r.item = fault.itemName;
            r.line = PhotoItemLine(format, p.number - 1, fault.field);
            r.value = fault.value;
            r.message = fault.message;
            rows.push_back(std::move(r));
        }
        while (next < list.size() && list[next].photo > 0 && list[next].photo <= p.number)
            addFinding(list[next++], p.serial);
    }
    for (; next < list.size(); ++next) addFinding(list[next], {});
    return rows;
}

}  // namespace velview
