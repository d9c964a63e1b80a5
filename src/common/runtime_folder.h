// The private per-process folder for extracted and temporary files, and its removal at exit,
// also when the process is stopped by SIGINT, SIGTERM or SIGHUP.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace velview {

class RuntimeFolder {
public:
    // The folder of this process, created (mode 0700) on first use below $XDG_RUNTIME_DIR
    // when that is a private folder of this user, else below $TMPDIR or /tmp. Its name is
    // unpredictable; folders left by processes that ended abnormally are removed on creation.
    static RuntimeFolder& Instance();

    const std::filesystem::path& Path() const { return path_; }
    // A sub-folder (created, mode 0700).
    std::filesystem::path SubFolder(std::string_view name) const;
    // Removes the folder with everything in it. Later calls do nothing.
    void Remove();

    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

private:
    RuntimeFolder();
    ~RuntimeFolder();
    std::filesystem::path path_;
    int lockFd_ = -1;
    bool removed_ = false;
};

// Where private per-user folders go: $XDG_RUNTIME_DIR when it is a private folder of this
// user, else $TMPDIR or /tmp.
std::filesystem::path RuntimeParentFolder();

// The running program's file, and the folder it lies in; empty when unknown.
std::filesystem::path ProgramFile();
std::filesystem::path ProgramFolder();

// A helper program of ours (velview-render, velview-print): beside the running program (the
// build folder, a copy on a medium or in the media-launch folder), else in the helper folder
// of an installed tree, found from the program's own folder by the relative path the build
// was configured with (bin -> libexec/velview). The path beside the program when neither
// holds an executable file, so that a message can name where it was looked for.
std::filesystem::path HelperProgram(std::string_view name);
// The folders HelperProgram looks in, in order, for `programFolder`.
std::vector<std::filesystem::path> HelperFolders(const std::filesystem::path& programFolder);

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread (and so in every thread it starts
// afterwards) and starts a thread that, on such a signal, removes the runtime folder and then
// ends the process with that signal. Call first thing in main(), before other threads start.
void InstallSignalCleanup();

// A file (an output's temporary file) that the signal cleanup removes as well, until
// ForgetOnSignal is called for it (when it was renamed into place or removed).
void RemoveOnSignal(const std::filesystem::path& file);
void ForgetOnSignal(const std::filesystem::path& file);

}  // namespace velview
