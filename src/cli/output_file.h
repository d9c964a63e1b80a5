// An output file written piece by piece: into a temporary file beside the target, renamed over
// the target only when everything was written, so that a long run that breaks off never leaves
// half a file (and an interrupted run no temporary file either).
#pragma once

#include <filesystem>
#include <string_view>

namespace velview::cli {

class OutputFile {
public:
    // Creates the temporary file; throws IoError naming the target when it cannot, or when
    // the target exists and is not a regular file.
    explicit OutputFile(std::filesystem::path target);
    // Removes the temporary file unless Commit succeeded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Throws IoError naming the target.
    void Write(std::string_view bytes);
    // Flushes to disk and renames over the target; throws IoError naming the target.
    void Commit();
    const std::filesystem::path& Target() const { return target_; }

private:
    void Fail(const char* what, int err);
    std::filesystem::path target_, temp_;
    int fd_ = -1;
};

}  // namespace velview::cli
