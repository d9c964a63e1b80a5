#include "checks/photo_filter.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "checks/duplicates.h"
#include "checks/pct_file_info.h"
#include "data/db_exp_inp.h"
#include "data/field_index.h"
#include "data/pct_checks.h"
#include "data/pct_info.h"
#include "imaging/graphic_info.h"

namespace velview {

namespace {

bool Contains(std::string_view value, std::string_view text) { return value.find(text) != std::string_view::npos; }

bool TextPasses(const PhotoFilter& f, const TEIPctInfo& r) {
    if (f.easyMode) {
        if (f.easyText.empty()) return true;
        return std::any_of(f.levelFields.begin(), f.levelFields.end(),
                           [&](int field) { return Contains(r.FieldView(field), f.easyText); });
    }
    for (std::size_t i = 0; i < f.levelTexts.size() && i < f.levelFields.size(); ++i)
        if (!f.levelTexts[i].empty() && !Contains(r.FieldView(f.levelFields[i]), f.levelTexts[i])) return false;
    return true;
}

// A flag that is no integer passes; one outside 0-9 matches no flag.
bool SortFlagPasses(const PhotoFilter& f, const TEIPctInfo& r, const OfferedConditionSet& offered) {
    if (!offered.sortFlags || f.sortFlags.empty()) return true;
    const std::string_view v = r.FieldView(fld::PctFlg);
    int n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || end != v.data() + v.size() || v.empty()) return true;
    return std::find(f.sortFlags.begin(), f.sortFlags.end(), n) != f.sortFlags.end();
}

// The record checks decide alone, so the filter, the colours and the delivery check agree.
bool HasInformationError(const TEIPctInfo& r) { return !r.PassesChecks(true); }

bool InspectionPasses(const PhotoFilter& f, int photo, const TPctStateList* states) {
    if (!f.inspected && !f.findings && !f.unchecked) return true;
    const TPctSateItem* s = states ? states->Find(photo) : nullptr;
    const InspectionState state = s ? s->State() : InspectionState::None;
    return (f.inspected && state == InspectionState::Inspected) || (f.findings && state == InspectionState::Findings) ||
           (f.unchecked && state == InspectionState::None);
}

bool CarriesJpegPhoto(std::string_view name) {
    return velview::CarriesJpegPhoto(TGraphicInfo::Instance().KindOf(std::string(name)));
}

}  // namespace

OfferedConditionSet OfferedConditions(int dtdType) {
    OfferedConditionSet o;
    o.sortFlags = dtdType == 1;
    o.representative = dtdType > 2;
    o.frequency = dtdType > 4;
    return o;
}

std::vector<int> ParseSortFlags(std::string_view text) {
    std::set<int> digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits.insert(c - '0');
    return {digits.begin(), digits.end()};
}

std::string SortFlagsText(const std::vector<int>& flags) {
    std::string out;
    for (int d : flags) {
        if (!out.empty()) out += ',';
        out += std::to_string(d);
    }
    return out;
}

FilterInputs MakeFilterInputs(const TDBExpInp& format, const TPctStateList& states,
                              const std::map<int, FilterFileFacts>& facts, TComparisonFileList* comparison) {
    FilterInputs in;
    in.states = &states;
    in.fileFacts = FactsFrom(facts);
    std::set<int> listed;
    if (comparison)
        for (const auto& e : comparison->Entries()) listed.insert(e.photoIndex);
    in.comparable = [&format](int photo) {
        const TEIPctInfo* r = format.Photos.At(photo);
        return r && format.PhotoFile(*r).status == FileStatus::Ok;
    };
    in.inComparisonList = [listed = std::move(listed)](int photo) { return listed.count(photo) > 0; };
    return in;
}

bool PhotoFilter::Any() const {
    const bool text = easyMode
                          ? !easyText.empty()
                          : std::any_of(levelTexts.begin(), levelTexts.end(), [](const auto& t) { return !t.empty(); });
    return text || !sortFlags.empty() || infoError || representative || frequency || inspected || findings ||
           unchecked || noExifDate || tampered || duplicate;
}

bool PassesFilter(const PhotoFilter& f, const TEIPctInfo& r, int photo, FilterInputs& in) {
    const OfferedConditionSet offered = OfferedConditions(CurrentCheckContext()->dtdType);
    if (!TextPasses(f, r) || !SortFlagPasses(f, r, offered)) return false;
    if (f.infoError && !HasInformationError(r)) return false;
    if (f.representative && offered.representative && r.FieldView(fld::DaiPct) != "1") return false;
    if (f.frequency && offered.frequency && r.FieldView(fld::FrqPct) != "1") return false;
    if (!InspectionPasses(f, photo, in.states)) return false;
    if (f.noExifDate || f.tampered) {
        const FilterFileFacts* facts = in.fileFacts ? in.fileFacts(photo) : nullptr;
        if (!facts) {
            // Unknown files are shown, so that nothing is hidden that might match.
            in.allFilesAvailable = false;
        } else {
            if (f.noExifDate && !(CarriesJpegPhoto(r.FieldView(fld::PctFNm)) && facts->shootingTime <= 0)) return false;
            if (f.tampered && !facts->abnormal) return false;
        }
    }
    if (f.duplicate) {
        if (!in.comparable || !in.comparable(photo)) {
            in.allFilesAvailable = false;
            return false;
        }
        if (in.inComparisonList && in.inComparisonList(photo) && r.duplicateGroup == 0) return false;
    }
    return true;
}

std::vector<int> FilterPhotos(const PhotoFilter& f, const std::vector<const TEIPctInfo*>& photos, FilterInputs& in) {
    std::vector<int> out;
    for (std::size_t i = 0; i < photos.size(); ++i)
        if (photos[i] && PassesFilter(f, *photos[i], static_cast<int>(i), in)) out.push_back(static_cast<int>(i));
    return out;
}

bool ReadFilterFacts(const PhotoFilter& filter, const TDBExpInp& format, std::map<int, FilterFileFacts>& cache,
                     const std::function<bool(std::size_t, std::size_t)>& progress) {
    if (!filter.noExifDate && !filter.tampered) return true;
    std::vector<int> photos;
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < format.Photos.Count(); ++i) {
        const auto known = cache.find(i);
        if (known != cache.end() && (!filter.noExifDate || known->second.haveTime) &&
            (!filter.tampered || known->second.haveAuthenticity))
            continue;
        const ResolvedFile file = format.PhotoFile(*format.Photos.At(i));
        if (file.status != FileStatus::Ok) continue;  // not at hand: judged unknown
        photos.push_back(i);
        files.push_back(file.path);
    }
    if (files.empty()) return true;
    std::vector<FilterFileFacts> read;
    const bool complete = ProbeFilterFactsAll(files, filter.noExifDate, filter.tampered, read, [&](std::size_t done) {
        return !progress || progress(done, files.size());
    });
    for (std::size_t k = 0; k < photos.size(); ++k) {
        const FilterFileFacts& r = read[k];
        if (!r.haveTime && !r.haveAuthenticity) continue;  // not reached before a stop
        FilterFileFacts& c = cache[photos[k]];
        if (r.haveTime) {
            c.haveTime = true;
            c.shootingTime = r.shootingTime;
        }
        if (r.haveAuthenticity) {
            c.haveAuthenticity = true;
            c.abnormal = r.abnormal;
        }
    }
    return complete;
}

std::function<const FilterFileFacts*(int)> FactsFrom(const std::map<int, FilterFileFacts>& cache) {
    return [&cache](int photo) -> const FilterFileFacts* {
        const auto it = cache.find(photo);
        return it == cache.end() ? nullptr : &it->second;
    };
}

}  // namespace velview
