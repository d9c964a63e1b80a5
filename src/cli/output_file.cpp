#include "cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/file_io.h"
#include "common/runtime_folder.h"

namespace velview::cli {
namespace fs = std::filesystem;

OutputFile::OutputFile(fs::path target) : target_(std::move(target)) {
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw IoError(target_.string() + ": exists and is not a regular file");
    fs::path dir = target_.parent_path();
    if (dir.empty()) dir = ".";
    std::string name = (dir / ("." + target_.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) throw IoError(target_.string() + ": cannot create file: " + ErrnoText(errno));
    ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    // mkstemp makes 0600; an output file is read by others like any file the user writes.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
    temp_ = name;
    RemoveOnSignal(temp_);
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        ForgetOnSignal(temp_);
    }
}

void OutputFile::Fail(const char* what, int err) {
    throw IoError(target_.string() + ": " + what + ": " + ErrnoText(err));
}

void OutputFile::Write(std::string_view bytes) {
    if (fd_ < 0) throw IoError(target_.string() + ": already closed");
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("cannot write", errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void OutputFile::Commit() {
    if (fd_ < 0) throw IoError(target_.string() + ": already closed");
    if (::fsync(fd_) != 0) Fail("cannot flush", errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail("cannot close", errno);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) Fail("cannot replace", errno);
    ForgetOnSignal(temp_);
    temp_.clear();
}

}  // namespace velview::cli
