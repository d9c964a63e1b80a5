#include <cstdio>

#include "cli/commands.h"

namespace velview::cli {

void Error(const std::string& message) { std::fprintf(stderr, "velview-cli: %s\n", message.c_str()); }

}  // namespace velview::cli
