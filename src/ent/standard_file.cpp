/*
 * Reads a standard from a file through checks taken in a fixed order: existence, regular file,
 * size, settings-file parse, "EntType" section, DTDVer range, digit strings and version. The first
 * check that fails becomes a refusal carrying a status, the dialog message and a detail. The
 * import helpers classify a read standard against the list, then either add it to the user group
 * or overwrite the user entry with the same id. Export writes the file and reads it back through
 * ReadStandardFile, so a written file is one that the import path accepts.
 */
#include "ent/standard_file.h"

#include <system_error>

#include "common/tree_ini.h"

namespace velview {
namespace fs = std::filesystem;

namespace {

const char* const kNotAStandardFile =
    "指定したファイルは適用基準（案）ファイルではありません。\r\r別のファイルを指定してください。";
const char* const kNewerFile =
    "指定した適用基準（案）ファイルは、バージョンが新しいため\r取り込むことができません。\r\r別のファイルを指定してくだ"
    "さ"
    "い。";

// The message is the newer-version text only for NewerVersion and the not-a-standard text for any
// other status, followed by the path and the detail. Example: a missing file gives
// kNotAStandardFile + "\r\r" + path + "\r" + "ファイルがありません。".
StandardFileResult Refused(StandardFileStatus code, const fs::path& file, std::string detail) {
    StandardFileResult r;
    r.code = code;
    r.detail = std::move(detail);
    r.message = std::string(code == StandardFileStatus::NewerVersion ? kNewerFile : kNotAStandardFile) + "\r\r" +
                file.string() + "\r" + r.detail;
    return r;
}

// An empty string passes as well, so an empty requirement or class string is accepted by the digit
// check.
bool DigitsOnly(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The longest item group has 35 items; a digit string far beyond that is no definition.
constexpr std::size_t kMaxDigits = 255;

// An id the program could have given: eight characters of the time-code alphabet.
bool WellFormedId(const std::string& id) {
    // Example: "0A1B2C3D" passes, "0a1b2c3d" fails on the lower-case letters, and a
    // seven-character id fails on its length.
    if (id.size() != 8) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

}  // namespace

StandardFileResult ReadStandardFile(const fs::path& file) {
    std::error_code ec;
    // With the error_code overload, an error while testing for existence is reported as a missing
    // file instead of throwing.
    if (!fs::exists(file, ec)) return Refused(StandardFileStatus::NotAStandardFile, file, "ファイルがありません。");
    // Never a FIFO or a device: opening one could wait for ever.
    if (!IsRegularFile(file))
        return Refused(StandardFileStatus::NotAStandardFile, file, "通常のファイルではありません。");
    // With ec set, file_size returns the all-ones value, so an unreadable size is refused with the
    // oversize detail and that figure.
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size > kMaxStandardFileBytes)
        return Refused(StandardFileStatus::NotAStandardFile, file,
                       "適用基準（案）ファイルとしては大きすぎます（" + std::to_string(size) + " バイト）。");
    TTreeIni tree;
    try {
        const std::vector<std::string> problems = tree.LoadFile(file.string(), LoadMode::Merge);
        if (!problems.empty())
            return Refused(StandardFileStatus::NotAStandardFile, file,
                           "Shift_JIS として読めない文字があります（" + problems.front() + "）。");
    } catch (const EncodedFormatError& e) {
        return Refused(StandardFileStatus::NotAStandardFile, file,
                       "設定ファイルとして読めません（" + std::to_string(e.offset()) + " バイト目）。");
    } catch (const std::exception& e) {
        return Refused(StandardFileStatus::NotAStandardFile, file, std::string("読み込めません: ") + e.what());
    }
    // A section that exists but holds no lines is refused in the same way as a missing one.
    TTreeIniItem* section = tree.FindChild("EntType");
    if (!section || section->Values().Count() == 0)
        return Refused(StandardFileStatus::NotAStandardFile, file, "「EntType」セクションがありません。");
    StandardFileResult r;
    try {
        // An EStandardFormat from Read is reported as a non-numeric DTDVer, and the raw string is
        // read again from the section for the message.
        r.standard.Read(section->Values());
    } catch (const EStandardFormat&) {
        return Refused(StandardFileStatus::NotAStandardFile, file,
                       "DTDVer '" + section->Values().ReadString("DTDVer") + "' は数値ではありません。");
    }
    const TEntType& e = r.standard;
    if (e.dtdVer < 1 || e.dtdVer > 5)
        return Refused(StandardFileStatus::NotAStandardFile, file,
                       "DTDVer " + std::to_string(e.dtdVer) + " は文書型 1～5 のどれでもありません。");
    // Each of the three groups is checked in turn, and the first group that fails names its own
    // pair of keys in the detail.
    for (ItemGroup g : {ItemGroup::Basic, ItemGroup::Construction, ItemGroup::Photo}) {
        const TEntItems& items = e.Items(g);
        if (!DigitsOnly(items.Need()) || !DigitsOnly(items.Kind()) || items.Need().size() > kMaxDigits ||
            items.Kind().size() > kMaxDigits)
            return Refused(StandardFileStatus::NotAStandardFile, file,
                           std::string(g == ItemGroup::Basic          ? "BasNeed / BasKind"
                                       : g == ItemGroup::Construction ? "KojNeed / KojKind"
                                                                      : "PctNeed / PctKind") +
                               " が数字の並びではありません。");
    }
    // The version check comes last, so a newer file that also fails a format check is reported as
    // not a standard file.
    if (IsNewerDefinition(e)) return Refused(StandardFileStatus::NewerVersion, file, "Version " + e.version + "。");
    return r;
}

// Compare's result 3 maps to New, 2 to a conflicting id, and any other value to SameContent. For a
// conflict, the listed entry with that id decides between a user and a built-in conflict; an id
// that is not found counts as built-in.
ImportMatch ClassifyImport(const TEntTypeList& list, const TEntType& standard) {
    switch (list.Compare(standard)) {
        case 3:
            return ImportMatch::New;
        case 2: {
            const int same = list.IndexOfId(standard.id);
            return same >= 0 && list.At(same).IsUserGroup() ? ImportMatch::ConflictsWithUser
                                                            : ImportMatch::ConflictsWithBuiltIn;
        }
        default:
            return ImportMatch::SameContent;
    }
}

// ListFullMessage is empty when the list has room; a non-empty text refuses the add and becomes
// the message.
StandardEdit AddImportedStandard(TEntTypeList& list, const TEntType& standard) {
    StandardEdit r;
    if (std::string full = ListFullMessage(list); !full.empty()) {
        r.code = StandardEditStatus::ListFull;
        r.message = std::move(full);
        return r;
    }
    // The copy always goes to the user group, and NewId replaces its id only when the id is not
    // eight characters of 0-9 and A-Z.
    TEntType entry = standard;
    entry.groupIdx = kUserGroupIdx;
    if (!WellFormedId(entry.id)) entry.NewId();
    r.index = list.AddCopy(entry);
    return r;
}

// The checks run in order: the id is listed, it is not the standard in use, and the listed entry
// is in the user group. NoSuchEntry is returned without a message.
StandardEdit OverwriteWithImported(TEntTypeList& list, const TEntType& standard, const TEntType& inUse) {
    StandardEdit r;
    const int same = list.IndexOfId(standard.id);
    if (same < 0) {
        r.code = StandardEditStatus::NoSuchEntry;
        return r;
    }
    if (standard.id == inUse.id) {
        r.code = StandardEditStatus::InUse;
        r.message = "現在選択されている適用基準（案）には上書きできません。";
        return r;
    }
    if (!list.At(same).IsUserGroup()) {
        r.code = StandardEditStatus::NotUserGroup;
        r.message = "ユーザー形式以外の適用基準（案）には上書きできません。";
        return r;
    }
    // Assigning the whole standard also copies its group index, so the user group is set again
    // after the assignment.
    list.At(same) = standard;
    list.At(same).groupIdx = kUserGroupIdx;
    r.index = same;
    return r;
}

const char* const kSameContentQuestion =
    "すでに同じ内容の適用基準（案）が登録されています。\r\rこの適用基準（案）をさらに追加しますか？";
const char* const kImportConflictText[2] = {"同じ名前で、異なる設定の適用基準（案）マスタファイルがあります。",
                                            "取り込み方法を指定してください。"};

// A newer definition is refused before anything is written. Any exception from saving, a read-back
// that fails, or one that differs in id, name, DTD version or any group's items becomes NotWritten
// with the file and the reason.
Outcome<StandardExportStatus> ExportStandard(const TEntType& standard, const fs::path& file) {
    Outcome<StandardExportStatus> r;
    if (IsNewerDefinition(standard)) {
        r.code = StandardExportStatus::NewerVersion;
        r.message = "この適用基準（案）は、バージョンが新しいため保存できません。";
        return r;
    }
    try {
        standard.SaveToFile(file.string(), false);
        // Read back as an import would read it: what cannot be imported again was not saved.
        const StandardFileResult back = ReadStandardFile(file);
        const auto same = [&](const TEntType& a) {
            for (ItemGroup g : {ItemGroup::Basic, ItemGroup::Construction, ItemGroup::Photo})
                if (!(a.Items(g) == standard.Items(g))) return false;
            return a.id == standard.id && a.name == standard.name && a.dtdVer == standard.dtdVer;
        };
        // Thrown inside the try, so a bad read-back reaches the same catch and message as a failed
        // save.
        if (!back.Ok() || !same(back.standard))
            throw IoError(back.Ok() ? "the file does not read back as it was written" : back.detail);
    } catch (const std::exception& e) {
        r.code = StandardExportStatus::NotWritten;
        r.message = "適用基準（案）ファイルを保存できませんでした。\r\r" + file.string() + "\r" + e.what();
    }
    return r;
}

// Example: the name "A/B" gives "適用基準（案）（A_B）.tin"; each control byte below 0x20 is replaced the
// same way.
std::string ProposedStandardFileName(const TEntType& standard) {
    std::string name = "適用基準（案）（" + standard.name + "）.tin";
    // Characters no file name may hold on the desktops the files travel between.
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|' ||
            static_cast<unsigned char>(c) < 0x20)
            c = '_';
    return name;
}

}  // namespace velview
