#include "checks/delivery_check.h"

#include <charconv>
#include <set>

#include "data/delivery_folder.h"
#include "data/pct_checks.h"
#include "ent/ent_items.h"

namespace velview {

const char* FaultKindName(FaultKind k) {
    static const char* kNames[kFaultKindCount] = {"required", "length", "class", "prefix", "rule", "file"};
    return kNames[static_cast<int>(k)];
}

namespace {

std::string DeliveredName(const std::string& folder, std::string_view value) {
    return value.substr(0, folder.size()) == folder ? std::string(value.substr(folder.size())) : std::string(value);
}

// The record's メディア番号 as a number; 0 when it names none.
int MediumNumberOf(const TCustomPctInfo& rec) {
    const std::string_view v = rec.FieldView(fld::MdaNum);
    int m = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), m);
    return ec == std::errc() && end == v.data() + v.size() && m > 0 ? m : 0;
}

}  // namespace

std::set<int> MediaHeld(const TDBExpInp& format, const std::vector<ResolvedFile>& files, int medium) {
    std::set<int> held = MediaNamedByFolder(format.BaseFolder);
    for (int n = 0; n < format.Photos.Count(); ++n) {
        const ResolvedFile& f = files[static_cast<std::size_t>(n)];
        if (f.status != FileStatus::Ok || f.path.native().rfind(format.PhotoFolder, 0) != 0) continue;
        if (const int m = MediumNumberOf(*format.Photos.At(n)); m > 0) held.insert(m);
    }
    if (held.empty()) held.insert(medium);
    return held;
}

DeliveryReport CheckDelivery(const TDBExpInp& format, int medium) {
    DeliveryReport report;
    auto c = CurrentCheckContext();
    const std::vector<std::string> names = PhotoItemNames(c->layout, c->flags->IsKokH22);
    auto itemName = [&](int item) { return item >= 0 && item < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(item)] : std::string(); };
    auto markOf = [&](int f) { return std::string(LevelMark(c->Level(f))); };

    std::vector<ResolvedFile> files(static_cast<std::size_t>(format.Photos.Count()));
    for (int n = 0; n < format.Photos.Count(); ++n)
        if (const TEIPctInfo* rec = format.Photos.At(n); rec && !rec->FieldView(fld::PctFNm).empty())
            files[static_cast<std::size_t>(n)] = format.PhotoFile(*rec);
    const std::set<int> held = MediaHeld(format, files, medium);
    auto known = [&](int m) {
        for (const MediumFolder& k : format.Media)
            if (k.number == m) return true;
        return false;
    };

    for (int n = 0; n < format.Photos.Count(); ++n) {
        const TEIPctInfo* rec = format.Photos.At(n);
        if (!rec) continue;
        PhotoReport pr;
        pr.number = n;
        pr.file = DeliveredName(format.PhotoFolder, rec->FieldView(fld::PctFNm));
        auto add = [&](FaultKind k, int f, std::string detail = {}) {
            const int item = c->ItemOf(f);
            pr.faults.push_back({k, f, item, itemName(item), item >= 0 ? markOf(f) : std::string(), std::move(detail)});
        };
        for (int item = 0; item < c->photoItems.Count(); ++item) {
            const int f = c->FieldOf(item);
            if (f < 0) continue;
            if (rec->IsRequiredFault(f)) add(FaultKind::Required, f);
            if (rec->IsLengthFault(f)) add(FaultKind::Length, f);
            if (rec->IsClassFault(f)) add(FaultKind::Class, f);
            if (rec->IsPrefixFault(f)) add(FaultKind::Prefix, f);
        }
        if (c->ruleActive) {
            const int r = RuleResult(*rec);
            if (r != 2) add(FaultKind::Rule, fld::KshNam + r + 1, "relation check result " + std::to_string(r));
        }
        // The photo file. One missing from a medium this folder does not hold, whose folder is
        // not known either, is no fault: it gets a note.
        if (!pr.file.empty()) {
            const ResolvedFile& f = files[static_cast<std::size_t>(n)];
            const int m = MediumNumberOf(*rec);
            if (f.status == FileStatus::Missing && m > 0 && !held.count(m) && !known(m))
                pr.note = "the photo file is on medium " + std::to_string(m);
            else if (f.status != FileStatus::Ok)
                add(FaultKind::File, fld::PctFNm, FileStatusText(f.status));
        }
        if (const TPIStrings* drawings = rec->FieldList(fld::RefFNX))
            for (const std::string& d : drawings->Items()) {
                if (d.empty()) continue;
                const ResolvedFile f = format.DrawingFile(d);
                if (f.status != FileStatus::Ok)
                    add(FaultKind::File, fld::RefFNX,
                        DeliveredName(format.DrawingFolder, d) + ": " + FileStatusText(f.status));
            }
        if (!pr.faults.empty()) ++report.photosWithFaults;
        for (const PhotoFault& pf : pr.faults) ++report.faultsByKind[static_cast<std::size_t>(pf.kind)];
        report.photos.push_back(std::move(pr));
    }
    return report;
}

}  // namespace velview
