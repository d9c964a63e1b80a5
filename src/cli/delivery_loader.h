// Loading a delivery folder from the command line, as the viewer loads it.
#pragma once

#include <string>
#include <vector>

#include "cli/commands.h"
#include "data/ei_control.h"
#include "ent/program_runtime.h"

namespace velview::cli {

class JsonWriter;

struct Options {
    std::string dir;
    std::string standard;
    bool json = false;
    // The command reports the load problems itself (check, info): they are not printed as
    // warnings, and a load that read nothing still leaves its format object for the report.
    bool reportsProblems = false;
};

// DIR, --standard ID|CODE and --json; false (after printing the usage) when they do not parse.
bool ParseOptions(const Args& args, Options& o, const char* usage);
// Loads the folder (or its PHOTO sub-folder) with the standard chosen as the viewer chooses
// it; 0 when loaded, else the exit status (the message printed). Without a runtime (commands
// that look only at the files) no standard is chosen.
int LoadFolder(const Options& o, ProgramRuntime* runtime, TEIControl& control);
const char* KindName(DataKind k);
void Warn(const std::string& s);
// The load problems as the JSON array "problems" (the same in check, info and the batch check).
void WriteProblems(JsonWriter& w, const std::vector<LoadProblem>& problems);

}  // namespace velview::cli
