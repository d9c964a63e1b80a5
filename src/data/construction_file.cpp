#include "data/construction_file.h"

#include "common/file_io.h"
#include "data/db_exp_inp.h"
#include "data/delivery_files.h"
#include "data/tag_reader.h"

namespace velview {
namespace fs = std::filesystem;

namespace {
std::string Trimmed(std::string_view s) {
    const char* blanks = " \t\r\n";
    const std::size_t a = s.find_first_not_of(blanks);
    if (a == std::string_view::npos) return {};
    return std::string(s.substr(a, s.find_last_not_of(blanks) - a + 1));
}
}  // namespace

fs::path ConstructionFilePath(const fs::path& dataFolder, std::string_view fileName) {
    std::string base = dataFolder.string();
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const fs::path parent = fs::path(base).parent_path();
    if (fileName.empty()) return parent;
    // The file as the medium names it, whatever its letter case.
    fs::path found = FindEntryNoCase(parent, fileName);
    return found.empty() ? parent / std::string(fileName) : found;
}

std::string FirstElementText(const fs::path& file, std::string_view name) {
    if (file.empty() || !IsRegularFile(file)) return {};
    try {
        TTagReader r;
        r.Open(DecodeXmlBytes(ReadRegularFile(file, std::uint64_t(64) << 20)).text);
        for (r.Next(); !r.Tag().empty() && !r.StructureError(); r.Next())
            if (r.Name() == name) return r.ContentOf(name);
    } catch (const IoError&) {
    }
    return {};
}

std::string ConstructionNameFromFile(const fs::path& file) { return FirstElementText(file, "工事名称"); }

std::string DeliveryGuideline(const TDBExpInp& format) {
    if (std::string own = Trimmed(format.BaseInfo.guideline); !own.empty()) return own;
    if (format.BaseFolder.empty()) return {};
    const fs::path index = ConstructionFilePath(format.BaseFolder, "INDEX_C.XML");
    return Trimmed(FirstElementText(index, "適用要領基準"));
}

}  // namespace velview
