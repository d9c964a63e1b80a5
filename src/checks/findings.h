// The checks beyond the record checks, run together on a loaded delivery: structure,
// characters, dates, files and images (one file each in this folder). They read the loaded
// data and the files; they never change either.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "checks/finding.h"
#include "data/delivery_files.h"

namespace velview {

class TDBExpInp;

struct FindingOptions {
    FamilySet families;
    // The day the dates are compared with (days since 30 December 1899); 0: today, local time.
    double today = 0;
    // Called on the calling thread while files are read; returning false stops the check.
    std::function<bool(std::size_t done, std::size_t total)> progress;
};

struct FindingsReport {
    // Photo by photo in delivery order, then those of the delivery as a whole; within a photo
    // by family, each family's in the order found.
    std::vector<Finding> findings;
    std::array<int, kSeverityCount> bySeverity{};
    std::array<int, kFindingFamilyCount> byFamily{};
    std::size_t leftOut = 0;  // findings over the limit of their code, counted only
    bool complete = true;     // false when stopped through the progress callback
};

// Runs the families `options` names on the loaded data. `files` are the photo files resolved
// by the record check (one per photo, as DeliveryReport::files holds them).
FindingsReport CheckFindings(const TDBExpInp& format, const std::vector<ResolvedFile>& files,
                             const FindingOptions& options = {});

// Keeps the findings of the given families and of at least the given severity, with the
// counts made again.
FindingsReport SelectFindings(const FindingsReport& report, FamilySet families, Severity atLeast);

// "指摘: エラー 2 件、警告 1 件、注記 5 件（構造 1、文字 2、日付 0、ファイル 1、画像 4）"
std::string FindingsSummaryText(const FindingsReport& report);

// The line in PHOTO.XML of photo n's (0-based) element for `field` (its k-th entry for a list
// field); 0 for the CSV deliveries and where the document has no such element.
int PhotoItemLine(const TDBExpInp& format, int n, int field, int k = 0);

// The day of a date written "yyyymmdd", "yyyy-mm-dd" or "yyyy:mm:dd" at the start of `text`;
// 0 when it names no existing day.
double DayOfDateText(std::string_view text);

}  // namespace velview
