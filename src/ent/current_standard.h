// The standard in force: the user's list of standards (built-ins merged into the stored user
// standards), the choice at start-up, and the switch to a standard that fits loaded data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/outcome.h"
#include "ent/ent_type.h"
#include "ent/ent_type_list.h"

namespace velview {

// The single current standard of the process. Change it through SetCurrentStandard, so that
// what was checked against the old one is checked again.
TEntType& CurrentStandard();
// Makes a copy of the standard current and counts the change.
void SetCurrentStandard(const TEntType& standard);
// Counts the changes of the current standard and of what the checks read along with it (the
// standard-dependent information, the relation-check switch). Cached check results carry the
// count they were made under and are made again when it moved.
std::uint32_t StandardEpoch();
// Counts a change made in place (an edit of the standard in use, a switch the checks read).
void NoteStandardChanged();
// Set when the current standard came from "VELVIEW.TIN" beside the program.
bool StandardFixedByFile();

// The built-in list: the whole text of the extracted "EnTyp.tin".
void SetBuiltInStandardText(std::vector<std::string> lines);
TEntTypeList BuiltInStandards();

// The user's standards from the settings store (the newest stored generation: "ETStringsG",
// "ETStringsF", "ETStrings16" … "ETStrings2", "ETStrings"), reduced to the user group and
// merged with the built-ins. A generation that cannot be read is reported in `problems` and
// the next older one is used.
TEntTypeList LoadStandardList(std::vector<std::string>* problems = nullptr);
// Stores the user group of the list: "ETStringsG" with its byte length in "ETLengthG", both in
// one write; the older generations stay as they are. A newest generation that did not read is
// kept under "ETStringsUnread" / "ETLengthUnread" first.
enum class StoreStatus { Stored, NotStored };
Outcome<StoreStatus> SaveUserStandards(const TEntTypeList& list);

// Chooses the current standard at start-up: "VELVIEW.TIN" in `programFolder` when it loads
// and its code is in the list; else the entry of "CurETID" (default "000C0020"); else the
// first entry.
void ChooseCurrentStandard(const TEntTypeList& list, const std::filesystem::path& programFolder);

// What the loaded PHOTO.XML tells about its standard.
struct DeliveryKind {
    int dtdType = 0;  // 1-5 from the document type; 0 when the file named none
    int variantClass = 0;
    bool hasPhoto04Dtd = false;  // the delivery folder holds "PHOTO04.DTD"
};

// Whether the standard can check data of this kind: the same document type (edition 3 and 4
// data take either), for edition-2 data the same variant class, and for expressway data the
// company layout exactly when the delivery carries "PHOTO04.DTD". Data of no document type
// fit every standard.
bool StandardFitsDelivery(const TEntType& standard, const DeliveryKind& data);

// Keeps the current standard when it fits the data, else switches to the stored standard of
// that kind of data (or its fallback) and, with `remember`, writes "CurETID". Returns the
// message to show after a switch.
std::optional<std::string> MatchStandardToDelivery(const DeliveryKind& data, const TEntTypeList& list,
                                                   bool remember = true);
// The 適用要領基準 text a standard carries ("AplStd" of its code's basic information); empty
// when it names none.
std::string GuidelineOfStandard(const TEntType& standard);
// After the document-type match: when the delivery names a guideline that the current
// standard does not carry, the one standard of the list that fits the data and carries it
// (or, among several, the one last used for this kind of data); null when the current one
// stays. Nothing is changed.
const TEntType* FindStandardForGuideline(const DeliveryKind& data, std::string_view guideline,
                                         const TEntTypeList& list);
// "適用要領基準 '…' に合わせて、使用する適用基準（案）を '…' に設定します。"
std::string GuidelineSwitchMessage(std::string_view guideline, const TEntType& standard);
// Makes the standard current and, with `remember`, writes it to "CurETID".
void UseStandard(const TEntType& standard, bool remember);
// FindStandardForGuideline, and the standard found made current (UseStandard). Returns the
// message to show after a switch.
std::optional<std::string> MatchStandardToGuideline(const DeliveryKind& data, std::string_view guideline,
                                                    const TEntTypeList& list, bool remember = true);
// A standard renamed in the standard dialog got a new id: the settings that named the old one
// ("CurETID" and the values of each kind of data) name the new one.
void RenameStandardReferences(const std::string& oldId, const std::string& newId);
// After the user chose a standard: "CurETID" and the value of the loaded kind of data.
void RecordStandardChoice(const TEntType& chosen, const std::optional<DeliveryKind>& loadedPhotoXml);

}  // namespace velview
