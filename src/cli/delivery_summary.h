// One delivery checked and summed up in a line: what `check --recursive` records for each
// delivery it finds (the path, the standard, the photos, the faults by kind, the load problems,
// the time), as a JSON line, a CSV row and a line for people.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "checks/delivery_check.h"
#include "checks/finding.h"
#include "data/load_problem.h"
#include "exchange/csv_io.h"

namespace velview {
class TEntType;
class TEntTypeList;
}  // namespace velview

namespace velview::cli {

// The outcome of one delivery, from the best to the worst.
enum class DeliveryStatus {
    Clean,       // read completely, no fault
    Faults,      // a photo has a fault or an error finding (with `strict` also a warning), or the
                 // data file had load problems but photos were read
    Unreadable,  // nothing could be read (no data, the data file unreadable or empty)
    Failed,      // the check itself ended abnormally (the worker process died)
};
// The stable key ("clean", "faults", "unreadable", "failed") and the Japanese text.
const char* DeliveryStatusKey(DeliveryStatus s);
const char* DeliveryStatusText(DeliveryStatus s);

constexpr std::size_t kMaxProblemsListed = 20;

struct DeliverySummary {
    std::string path;  // the delivery folder as found
    DeliveryStatus status = DeliveryStatus::Clean;
    int exitCode = 0;  // what `velview-cli check` gives for this delivery alone: 0, 1 or 2
    int dataKind = 0;
    std::string standardId, standardCode, standardName;
    std::string standardMessage;  // the automatic switch of the standard made for it, if any
    int photos = 0;
    int photosWithFaults = 0;
    int notes = 0;
    std::array<int, kFaultKindCount> faultsByKind{};
    RuleMaster ruleMaster = RuleMaster::NotRun;
    // The findings of the checks of the delivery as a whole, by severity and by family.
    std::array<int, kSeverityCount> findingsBySeverity{};
    std::array<int, kFindingFamilyCount> findingsByFamily{};
    int problemCount = 0;               // load problems in all
    std::vector<LoadProblem> problems;  // the first kMaxProblemsListed of them
    std::string error;                  // why nothing could be read (Unreadable, Failed)
    double seconds = 0;
};

// Loads and checks one delivery folder as `velview-cli check` does: the standard named
// (`standard`, an id or code, from `standards`), else the one `startStandard` becomes for the
// data. The current standard is set to `startStandard` first, so that the result never depends
// on the deliveries checked before in the same process. Every family of findings runs; with
// `strict` a warning fails the delivery as an error does. Never throws for a bad delivery.
DeliverySummary SummarizeDelivery(const std::string& folder, const std::string& standard, const TEntTypeList& standards,
                                  const TEntType& startStandard, bool strict);

// A summary of a delivery that could not be checked at all (status Unreadable or Failed).
DeliverySummary UncheckedDelivery(const std::string& folder, DeliveryStatus status, std::string error);

// The JSON line (without the line end).
std::string SummaryJson(const DeliverySummary& s);
// The CSV header and a row (UTF-8; written as CP932 by the caller).
CsvRow SummaryCsvHeader();
CsvRow SummaryCsvRow(const DeliverySummary& s);
// A line for people (without the line end).
std::string SummaryText(const DeliverySummary& s);

// The summary as text for handing from a worker process to the batch run, and back; false
// when the text is damaged.
std::string EncodeSummary(const DeliverySummary& s);
bool DecodeSummary(std::string_view text, DeliverySummary& s);

}  // namespace velview::cli
