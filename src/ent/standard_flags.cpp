/*
 * Reads a code's switches from its section of TEntInfo into StandardDependentFlags and caches one
 * shared, immutable copy per code behind a mutex. InvalidateStandardFlags empties the cache so the
 * next request reads the section again, while pointers already handed out keep their old object.
 * The DTD type and flags also pick the photo DTD and style sheet names.
 */
#include "ent/standard_flags.h"

#include <map>
#include <mutex>

#include "ent/ent_info.h"
#include "ent/quoted_list.h"

namespace velview {
namespace {

// Guards g_cache in both StandardFlagsPtr and InvalidateStandardFlags.
std::mutex g_mutex;
// std::less<> lets find take a string_view without building a std::string first.
std::map<std::string, std::shared_ptr<const StandardDependentFlags>, std::less<>> g_cache;

// A code with no section gets every default of the struct.
StandardDependentFlags Read(std::string_view code) {
    StandardDependentFlags f;
    TEntInfo& info = TEntInfo::Instance();
    TTreeIniItem* section = info.CodeSection(code);
    if (!section) return f;
    const TExtStringList& v = section->Values();
    v.ReadInto("KojKnrXMLName", f.KojKnrXMLName);
    v.ReadInto("KojKnrDTDName", f.KojKnrDTDName);
    v.ReadInto("PHOTODTDName", f.PHOTODTDName);
    v.ReadInto("NoDataChk", f.NoDataChk);
    v.ReadInto("CanSelectPhotoXML", f.CanSelectPhotoXML);
    // These two are parsed from a counted-list string instead of being read as single values.
    f.NeedPctPlcKbn = ParseCountedList(v.ReadString("NeedPctPlcKbn"));
    f.NeedPctDaiKbn = ParseCountedList(v.ReadString("NeedPctDaiKbn"));
    v.ReadInto("AutoInpKss", f.AutoInpKss);
    v.ReadInto("ShowChkKsh", f.ShowChkKsh);
    v.ReadInto("FrqPctIsOne", f.FrqPctIsOne);
    v.ReadInto("FjnNeedDaiPct", f.FjnNeedDaiPct);
    v.ReadInto("IsKokH22", f.IsKokH22);
    v.ReadInto("IsHokkaidoSuiRinH27", f.IsHokkaidoSuiRinH27);
    v.ReadInto("MaxExtLength_Pic", f.MaxExtLength_Pic);
    v.ReadInto("MaxExtLength", f.MaxExtLength);
    v.ReadInto("LBnKbnMstName", f.LBnKbnMstName);
    v.ReadInto("CheckKshIgnoreFrq", f.CheckKshIgnoreFrq);
    v.ReadInto("ForceCheckKbn", f.ForceCheckKbn);
    v.ReadInto("FjnHead", f.FjnHead);
    v.ReadInto("PhotoDTDVer_ForIndexC", f.PhotoDTDVer_ForIndexC);
    v.ReadInto("DNSBookDataPath", f.DNSBookDataPath);
    v.ReadInto("Needksh", f.Needksh);
    v.ReadInto("DefKshID", f.DefKshID);
    // AdmitZeroOrNullFrq and DaiPctNeed are read only from the "StdJpgProp" child, and only when
    // that child exists.
    if (TTreeIniItem* jpg = section->FindChild("StdJpgProp")) {
        jpg->Values().ReadInto("AdmitZeroOrNullFrq", f.AdmitZeroOrNullFrq);
        jpg->Values().ReadInto("DaiPctNeed", f.DaiPctNeed);
    }
    return f;
}

}  // namespace

std::shared_ptr<const StandardDependentFlags> StandardFlagsPtr(std::string_view code) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_cache.find(code);
    // Read runs with the lock held, so concurrent first requests for one code read the section
    // only once.
    if (it == g_cache.end())
        it = g_cache.emplace(std::string(code), std::make_shared<const StandardDependentFlags>(Read(code))).first;
    return it->second;
}

void InvalidateStandardFlags() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_cache.clear();
}

// Example: DTD type 2 with variant class 3 gives "PHOTO02N.DTD" even when PHOTODTDName is set.
// Type 0 or 1 always gives "PHOTO.DTD", and type 6 without a PHOTODTDName gives "PHOTO05.DTD".
std::string PhotoDtdName(const StandardDependentFlags& flags, int dtdType, int variantClass) {
    if (dtdType <= 1) return "PHOTO.DTD";
    if (dtdType == 2 && variantClass == 3) return "PHOTO02N.DTD";
    if (!flags.PHOTODTDName.empty()) return flags.PHOTODTDName;
    switch (dtdType) {
        case 2:
            return "PHOTO02.DTD";
        case 3:
            return "PHOTO03.DTD";
        case 4:
            return "PHOTO04.DTD";
        default:
            return "PHOTO05.DTD";
    }
}

// Every type other than 3 and 4, including 1 and 2, gets "PHOTO05.XSL".
std::string StyleSheetName(int dtdType) {
    if (dtdType == 3) return "PHOTO03.XSL";
    if (dtdType == 4) return "PHOTO04.XSL";
    return "PHOTO05.XSL";
}

}  // namespace velview
