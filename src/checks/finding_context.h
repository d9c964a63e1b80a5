// What every family of findings reads: the loaded data, its document outline, the resolved
// photo files, the standard in use and the day of the check. Internal to the checks folder.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "checks/finding.h"
#include "checks/photo_file_probe.h"
#include "data/db_exp_inp.h"
#include "data/pct_checks.h"

namespace velview {

class TDBExpInpXML;

struct FindingContext {
    const TDBExpInp& format;
    const TDBExpInpXML* xml = nullptr;  // null for the CSV deliveries
    const std::vector<ResolvedFile>& files;
    std::shared_ptr<const CheckContext> standard;
    double today = 0;
    // The facts of each photo's file (empty when no family needing them runs) and of each
    // drawing file named, by its delivered name.
    std::vector<PhotoFileFacts> photoFacts;
    std::vector<std::pair<std::string, PhotoFileFacts>> drawingFacts;
    // The standard's photo item names, by item.
    std::vector<std::string> itemNames;

    int PhotoCount() const { return format.Photos.Count(); }
    const TEIPctInfo* Record(int n) const { return format.Photos.At(n); }
    // The photo file name as delivered (without its folder).
    std::string PhotoFileName(int n) const;
    // The line in PHOTO.XML of photo n's element for `field` (k-th entry of a list field);
    // 0 for the CSV deliveries and when the document has no such element.
    int LineOf(int n, int field, int k = 0) const;
    // The name of the field's item in the standard (the field's caption without one).
    std::string ItemName(int field) const;
    // Adds a finding of photo n (0-based), with its file and line filled in.
    Finding& AddForPhoto(FindingSink& sink, const char* code, int n, int field, std::string message,
                         int listEntry = 0) const;
};

// A delivered name without the folder the reader put before it.
std::string_view NameWithoutFolder(std::string_view value);

void CheckStructure(const FindingContext& c, FindingSink& sink);
void CheckCharacters(const FindingContext& c, FindingSink& sink);
// Without file facts only the record's own dates are checked.
void CheckDates(const FindingContext& c, FindingSink& sink);
void CheckFiles(const FindingContext& c, FindingSink& sink);
void CheckImages(const FindingContext& c, FindingSink& sink);

}  // namespace velview
