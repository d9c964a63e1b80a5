// A standard saved on its own as a settings file (section "EntType", ".tin" encoded or ".ini"
// text): reading one with every check a file from elsewhere needs, adding it to the list or
// overwriting the user's standard of the same id, and writing one. The selection dialog and
// `velview-cli standards import/export` use these functions alone.
#pragma once

#include <filesystem>
#include <string>

#include "common/outcome.h"
#include "ent/ent_type_list.h"
#include "ent/user_standards.h"

namespace velview {

enum class StandardFileStatus {
    Read,
    NotAStandardFile,  // missing, unreadable, damaged, or a settings file of another kind
    NewerVersion,      // a definition newer than this program reads
};
struct StandardFileResult : Outcome<StandardFileStatus> {
    TEntType standard;
    std::string detail;  // what was wrong with the file, for the message and for the log
};

// Larger files are no standard file (one is a few hundred bytes).
inline constexpr std::uintmax_t kMaxStandardFileBytes = 1u << 20;

// Reads and checks a standard file. Refused: a file that is missing or not a regular file,
// that does not read as a settings file (a broken encoded list, bytes that are not CP932), that
// has no "EntType" section or one with no lines, whose "DTDVer" is no document type 1-5, whose
// requirement or class strings hold anything but digits, or whose definition is newer than
// version 500. The message is the dialog's, followed by the file and what was wrong.
StandardFileResult ReadStandardFile(const std::filesystem::path& file);

// How an imported standard relates to the list (TEntTypeList::Compare).
enum class ImportMatch {
    New,                   // its id is not listed and no standard has its content
    SameContent,           // a standard with the same content is listed
    ConflictsWithUser,     // a user standard has its id and other content
    ConflictsWithBuiltIn,  // a built-in standard has its id and other content
};
ImportMatch ClassifyImport(const TEntTypeList& list, const TEntType& standard);

// Adds the standard to the user group (a new id when its id is taken or malformed).
StandardEdit AddImportedStandard(TEntTypeList& list, const TEntType& standard);
// Replaces the user standard of the same id; refused for the standard in use.
StandardEdit OverwriteWithImported(TEntTypeList& list, const TEntType& standard, const TEntType& inUse);

// The dialog's texts.
extern const char* const kSameContentQuestion;    // results 0 and 1: add once more?
extern const char* const kImportConflictText[2];  // result 2 for a user standard: add or overwrite

enum class StandardExportStatus { Written, NewerVersion, NotWritten };
// Writes the standard as a standard file (".ini" text, any other extension encoded), through a
// temporary file beside the target, and reads it back.
Outcome<StandardExportStatus> ExportStandard(const TEntType& standard, const std::filesystem::path& file);
// "適用基準（案）（" + name + "）.tin", with the characters a file name cannot hold replaced by "_".
std::string ProposedStandardFileName(const TEntType& standard);

}  // namespace velview
