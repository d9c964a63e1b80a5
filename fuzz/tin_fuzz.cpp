// libFuzzer target for settings files: the decoder of encoded line lists (".tin") and the
// settings tree built from their lines (or from plain ".ini" text) must survive any bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/ext_string_list.h"
#include "common/tree_ini.h"

namespace {
std::size_t Tree(const std::vector<std::string>& lines, velview::LoadMode mode) {
    velview::TTreeIni tree;
    try {
        tree.SetText(lines, mode);
        tree.SetText(lines, velview::LoadMode::Merge);  // a second file merged into the first
    } catch (const velview::IoError&) {
        return 0;
    }
    tree.RebuildText();
    std::size_t total = tree.Values().Count();
    if (velview::TTreeIniItem* first = tree.Peek(0)) total += tree.FindByPath(first->Name()) != nullptr;
    return total;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t total = 0;
    std::vector<std::string> problems;
    try {
        total += Tree(velview::DecodeLinesCp932(velview::DecodeLineList(bytes, "fuzz.tin"), problems),
                      velview::LoadMode::Open);
    } catch (const velview::IoError&) {
    }
    // The same bytes as a plain settings file.
    total += Tree(velview::DecodeLinesCp932(velview::SplitLines(bytes), problems), velview::LoadMode::Replace);
    return total + problems.size() == static_cast<std::size_t>(-1);
}
