// The construction-management file beside a delivery's PHOTO folder (INDEX_C.XML and the
// like): where it lies and the single values read from it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velview {

class TDBExpInp;

// The construction-management file: the data folder's parent followed by the standard's file
// name (found whatever its letter case).
std::filesystem::path ConstructionFilePath(const std::filesystem::path& dataFolder, std::string_view fileName);
// The text of the first element `name` of an XML file in either encoding; empty when the file
// is missing, cannot be read or names no such element.
std::string FirstElementText(const std::filesystem::path& file, std::string_view name);
// The first "工事名称" element of that file; empty when it is missing or names none.
std::string ConstructionNameFromFile(const std::filesystem::path& file);

// The 適用要領基準 a delivery names: its basic information's guideline item, else the one of
// INDEX_C.XML beside its PHOTO folder; blanks around it removed; empty when neither names one.
std::string DeliveryGuideline(const TDBExpInp& format);

}  // namespace velview
