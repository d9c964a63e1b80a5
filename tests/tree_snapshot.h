// A picture of a folder tree for the tests that a command must leave untouched: every entry
// with its type, rights, size, modification and change times and content.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace velview::test {

struct EntryState {
    mode_t mode = 0;
    off_t size = 0;
    long long mtimeNs = 0, ctimeNs = 0;
    std::string content;  // regular files: the bytes; links: the target
    bool operator==(const EntryState&) const = default;
};

inline std::map<std::string, EntryState> SnapshotTree(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::map<std::string, EntryState> out;
    auto add = [&](const fs::path& p) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) return;
        EntryState e;
        e.mode = st.st_mode;
        e.size = S_ISDIR(st.st_mode) ? 0 : st.st_size;  // a folder's size changes with its entries
        e.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        e.ctimeNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
        if (S_ISREG(st.st_mode)) {
            std::ifstream in(p, std::ios::binary);
            e.content.assign(std::istreambuf_iterator<char>(in), {});
        } else if (S_ISLNK(st.st_mode)) {
            e.content = fs::read_symlink(p).string();
        }
        out[fs::relative(p, root).string()] = e;
    };
    add(root);
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        add(it->path());
    return out;
}

// The entries that differ between two pictures (added, removed or changed), for a message.
inline std::string TreeDifferences(const std::map<std::string, EntryState>& before,
                                   const std::map<std::string, EntryState>& after) {
    std::string out;
    for (const auto& [name, state] : after) {
        const auto it = before.find(name);
        if (it == before.end())
            out += "added: " + name + "\n";
        else if (!(it->second == state))
            out += "changed: " + name + "\n";
    }
    for (const auto& [name, state] : before)
        if (!after.count(name)) out += "removed: " + name + "\n";
    return out;
}

}  // namespace velview::test
