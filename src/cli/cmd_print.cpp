// velview-cli print / print-table: handed to velview-print (beside this program or in the
// installed helper folder), which draws the pages with Qt; velview-cli itself stays free of
// Qt, so its other commands start fast.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "cli/commands.h"
#include "common/runtime_folder.h"

extern char** environ;

namespace velview::cli {

int PrintCommand(const std::string& command, const Args& args) {
    const std::filesystem::path program = HelperProgram("velview-print");
    if (::access(program.c_str(), X_OK) != 0) {
        Error("printing needs velview-print beside velview-cli (" + program.string() +
              ") or in the installed helper folder, built with Qt 6");
        return 2;
    }
    std::vector<std::string> all = {program.string(), command};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (const int rc = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ); rc != 0) {
        Error("cannot start " + program.string());
        return 2;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return 2;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    Error("velview-print ended by signal " + std::to_string(WTERMSIG(status)));
    return 2;
}

}  // namespace velview::cli
