// The user's own standards: how they are made (new, copy, registering the standard in use),
// named, edited, deleted and chosen, with the limit that holds for every way of adding one.
// The selection dialog and the command line only present these rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/outcome.h"
#include "ent/current_standard.h"
#include "ent/ent_type_list.h"

namespace velview {

// At most this many standards in the list, built-ins included.
inline constexpr int kMaxStandards = 10000;
// The newest definition format this program reads; newer ones are shown but not used.
inline constexpr int kNewestDefinitionVersion = 500;

// "Version" as a number; a version that is no number counts as newer than any known one.
int DefinitionVersion(const TEntType& standard);
bool IsNewerDefinition(const TEntType& standard);

// A name of the form base + "[" + edition + "]", split at the first "[" (any "]" before it
// dropped); the edition is the text inside the brackets.
struct StandardName {
    std::string base, edition;
};
StandardName SplitStandardName(std::string_view name);
// base + "[" + edition + "]", or the base alone when the edition is empty.
std::string JoinStandardName(std::string_view base, std::string_view edition);

enum class StandardEditStatus {
    Done,
    ListFull,      // the list already holds kMaxStandards standards
    NewerVersion,  // a definition newer than this program cannot be the base of another
    InUse,         // the standard in use cannot be deleted or overwritten
    NotUserGroup,  // only the user's own standards are deleted or overwritten
    NoSuchEntry,   // no entry at that index
    NameRefused,   // a name or edition the rules refuse (message says why)
};
struct StandardEdit : Outcome<StandardEditStatus> {
    int index = -1;  // the entry added or changed
};

// The message of a full list; empty while another standard fits.
std::string ListFullMessage(const TEntTypeList& list);

// "複写": a copy in the user group with a new id, named base(コピー)[edition] (the base cut to
// 32 bytes), or base(コピーn)[edition] with the smallest n from 2 that no standard of the list
// has (the base cut to 31 bytes, 30 from n = 10), never splitting a double-byte character.
StandardEdit CopyStandard(TEntTypeList& list, int index);
std::string CopyName(const TEntTypeList& list, const TEntType& source);
// "新規" from a listed standard: a copy in the user group with a new id, its name unchanged.
StandardEdit NewStandardFrom(TEntTypeList& list, int index);
// "新規" from a template: the DTD-type-4 ("000C0018") or DTD-type-5 ("000C0020") template,
// named "ユーザー形式" + n + the edition of its DTD type, n the smallest number no standard of
// the list has.
StandardEdit NewStandardFromTemplate(TEntTypeList& list, bool dtdType5);
std::string NewStandardName(const TEntTypeList& list, int dtdType);
// "使用中の適用基準（案）を登録": the standard in use (not in the list) added to the user group.
StandardEdit RegisterStandardInUse(TEntTypeList& list, const TEntType& inUse);
// "削除": user-group standards that are not in use.
bool CanDeleteStandard(const TEntTypeList& list, int index, const TEntType& inUse);
StandardEdit DeleteStandard(TEntTypeList& list, int index, const TEntType& inUse);
// " 'name' を削除します。…よろしいですか？"
std::string DeleteQuestion(const TEntType& standard);

// The name and edition the standard dialog accepts: a name, at most 40 characters (the
// edition 14), none of \ / : , ; * ? " < > | [ ], and nothing the stored files cannot hold.
inline constexpr int kMaxNameCharacters = 40;
inline constexpr int kMaxEditionCharacters = 14;
extern const char* const kForbiddenNameCharacters;
Outcome<StandardEditStatus> CheckStandardName(std::string_view base, std::string_view edition);

// Writes the edited copy over the entry: a new edit date when the content, the name or the DTD
// type changed, and a new id too when the name changed. Returns whether anything changed.
bool ApplyStandardEdit(TEntType& entry, TEntType edited);

// Choosing a standard for the loaded PHOTO.XML data (none: no such data loaded): the refusal
// message when the standard cannot check it, none when it can.
std::optional<std::string> RefusalForLoadedData(const TEntType& standard, const std::optional<DeliveryKind>& data);
// "使用する適用基準（案）を 'name' に設定します。…よろしいですか？"
std::string ChoiceQuestion(const TEntType& standard);
// Asked before the standard in use, which is not in the list, is given up.
extern const char* const kDiscardStandardInUseQuestion;

}  // namespace velview
