#include "ent/current_standard.h"

#include <atomic>
#include <mutex>

#include "common/ext_registry.h"
#include "common/text_encoding.h"
#include "common/tree_ini.h"
#include "ent/ent_info.h"

namespace velview {
namespace {

TEntType g_current;
std::atomic<std::uint32_t> g_epoch{1};
bool g_fixedByFile = false;
std::mutex g_builtInMutex;
std::vector<std::string> g_builtInText;

TExtRegistry ViewerSettings() { return TExtRegistry("frmViewer"); }

// The stored generations of the user list, newest first.
std::vector<std::pair<std::string, std::string>> StoredGenerations() {
    std::vector<std::pair<std::string, std::string>> g = {{"ETLengthG", "ETStringsG"}, {"ETLengthF", "ETStringsF"}};
    for (int n = 16; n >= 2; --n) g.push_back({"ETLength" + std::to_string(n), "ETStrings" + std::to_string(n)});
    g.push_back({"ETLength", "ETStrings"});
    return g;
}

// The settings value that remembers the standard last used for this kind of data, and the
// fallback id when it names none that fits.
std::pair<const char*, const char*> RememberedValueOf(const DeliveryKind& data) {
    const int t = data.dtdType, v = data.variantClass;
    if (t == 1) return {"DTDVer1ETID", "00000000"};
    if (t == 2 && v == 3) return {"LastNou15ID", "00000002"};
    if (t == 2 && v == 5 && data.hasPhoto04Dtd) return {"LastNDK14ID_DTD04", "000D0024"};
    if (t == 2 && v == 5) return {"LastNDK14ID", "000D0018"};
    if (t == 2) return {"DTDVer2ETID", "00000001"};
    if (t == 3 || t == 4) return {"DTDVer3ETID", "000C0018"};
    return {"DTDVer5ETID", "000C0020"};
}

const TEntType* FindById(const TEntTypeList& list, const std::string& id) {
    const int i = list.IndexOfId(id);
    return i >= 0 ? &list.At(i) : (list.Count() > 0 ? &list.At(0) : nullptr);
}

}  // namespace

TEntType& CurrentStandard() { return g_current; }

void SetCurrentStandard(const TEntType& standard) {
    g_current = standard;
    NoteStandardChanged();
}

std::uint32_t StandardEpoch() { return g_epoch.load(std::memory_order_acquire); }
void NoteStandardChanged() { g_epoch.fetch_add(1, std::memory_order_acq_rel); }
bool StandardFixedByFile() { return g_fixedByFile; }

void SetBuiltInStandardText(std::vector<std::string> lines) {
    std::lock_guard<std::mutex> lock(g_builtInMutex);
    g_builtInText = std::move(lines);
}

TEntTypeList BuiltInStandards() {
    std::vector<std::string> text;
    {
        std::lock_guard<std::mutex> lock(g_builtInMutex);
        text = g_builtInText;
    }
    TEntTypeList list;
    list.Parse(text);
    return list;
}

TEntTypeList LoadStandardList(std::vector<std::string>* problems) {
    TEntTypeList user;
    TExtRegistry reg = ViewerSettings();
    for (const auto& [lengthName, stringsName] : StoredGenerations()) {
        const int length = reg.ReadInteger(lengthName, 0);
        if (length < 1) continue;
        const std::string bytes = reg.ReadBinaryString(stringsName, "", static_cast<std::size_t>(length));
        try {
            // The stored list is CP932 text, as every file of the program.
            user.Parse(SplitLines(text::DecodeCp932(bytes).utf8));
        } catch (const EStandardFormat& e) {
            if (problems) problems->push_back("stored standards (" + stringsName + "): " + e.what());
            user.Clear();
        }
        break;
    }
    user.ReduceToUserGroup();
    user.MergeBuiltIns(BuiltInStandards());
    return user;
}

void SaveUserStandards(TEntTypeList& list) {
    TEntTypeList users;
    for (int i = 0; i < list.Count(); ++i)
        if (list.At(i).IsUserGroup()) users.AddCopy(list.At(i));
    std::string text;
    for (const std::string& l : users.Serialize()) text += l + "\r\n";
    auto enc = text::EncodeCp932(text);
    if (!enc.ok())
        throw IoError("a user standard holds " + text::DescribeCharAt(text, enc.badOffsets.front()) +
                      ", which the stored list cannot hold");
    TExtRegistry reg = ViewerSettings();
    reg.WriteBinaryString("ETStringsG", enc.bytes, enc.bytes.size());
    reg.WriteInteger("ETLengthG", static_cast<int>(enc.bytes.size()));
}

void ChooseCurrentStandard(const TEntTypeList& list, const std::filesystem::path& programFolder) {
    g_fixedByFile = false;
    const std::filesystem::path fixed = programFolder / "VELVIEW.TIN";
    if (!programFolder.empty() && TEntType::IsStandardFile(fixed.string())) {
        TEntType candidate;
        try {
            if (candidate.LoadFromFile(fixed.string()) && list.HasCode(candidate.code)) {
                SetCurrentStandard(candidate);
                g_fixedByFile = true;
                return;
            }
        } catch (const std::exception&) {
            // An unreadable fixed file is no fixed standard.
        }
    }
    const std::string id = ViewerSettings().ReadString("CurETID", "000C0020");
    if (const TEntType* e = FindById(list, id)) SetCurrentStandard(*e);
}

bool StandardFitsDelivery(const TEntType& e, const DeliveryKind& data) {
    const int t = data.dtdType;
    const int v = data.variantClass;
    // Data without a document type gives nothing to match against.
    if (t <= 0) return true;
    if (t == 1) return e.dtdVer == 1;
    // Expressway data: the company-layout standards go with deliveries that carry
    // "PHOTO04.DTD", the older expressway standards with those that do not.
    if (t == 2) return e.VariantClass() == v && (v != 5 || IsExpresswayLayoutCode(e.code) == data.hasPhoto04Dtd);
    if (t == 3 || t == 4) return e.VariantClass() == 6 || e.VariantClass() == 7;
    return e.dtdVer == 5;
}

std::optional<std::string> MatchStandardToDelivery(const DeliveryKind& data, const TEntTypeList& list, bool remember) {
    if (StandardFitsDelivery(g_current, data)) return std::nullopt;

    TExtRegistry reg = ViewerSettings();
    const auto [value, fallback] = RememberedValueOf(data);
    auto fits = [&](const TEntType& e) { return StandardFitsDelivery(e, data); };
    const TEntType* chosen = FindById(list, reg.ReadString(value, fallback));
    if (chosen && !fits(*chosen)) chosen = FindById(list, fallback);
    if (!chosen) return std::nullopt;
    SetCurrentStandard(*chosen);
    if (remember) reg.WriteString("CurETID", g_current.id);
    return "使用する適用基準（案）を '" + g_current.name + "' に設定します。";
}

std::string GuidelineOfStandard(const TEntType& standard) {
    TTreeIniItem* base = TEntInfo::Instance().BasicDefaults(standard.code);
    return base ? base->Values().ReadString("AplStd") : std::string();
}

std::optional<std::string> MatchStandardToGuideline(const DeliveryKind& data, std::string_view guideline,
                                                    const TEntTypeList& list, bool remember) {
    if (data.dtdType <= 0 || guideline.empty()) return std::nullopt;
    // The standard in use wins whenever it carries the guideline the delivery names.
    if (GuidelineOfStandard(g_current) == guideline) return std::nullopt;
    std::vector<const TEntType*> carriers;
    for (int i = 0; i < list.Count(); ++i)
        if (StandardFitsDelivery(list.At(i), data) && GuidelineOfStandard(list.At(i)) == guideline)
            carriers.push_back(&list.At(i));
    const TEntType* chosen = carriers.size() == 1 ? carriers.front() : nullptr;
    if (carriers.size() > 1) {
        // Several carry it (a user standard made from a built-in one): the one last used for
        // this kind of data decides; without one, nothing is guessed.
        const std::string last = ViewerSettings().ReadString(RememberedValueOf(data).first, "");
        for (const TEntType* e : carriers)
            if (e->id == last) chosen = e;
    }
    if (!chosen) return std::nullopt;
    SetCurrentStandard(*chosen);
    if (remember) ViewerSettings().WriteString("CurETID", g_current.id);
    return "適用要領基準 '" + std::string(guideline) + "' に合わせて、使用する適用基準（案）を '" + g_current.name +
           "' に設定します。";
}

void RecordStandardChoice(const TEntType& chosen, const std::optional<DeliveryKind>& loaded) {
    TExtRegistry reg = ViewerSettings();
    reg.WriteString("CurETID", chosen.id);
    std::string value;
    if (!loaded) {
        value = "DTDVer5ETID";
    } else {
        const int t = loaded->dtdType, v = loaded->variantClass;
        if (t == 1)
            value = "DTDVer1ETID";
        else if (t == 2 && v == 0)
            value = "DTDVer2ETID";
        else if (t == 2 && v == 3)
            value = "LastNou15ID";
        else if (t == 2 && v == 5)
            value = loaded->hasPhoto04Dtd ? "LastNDK14ID_DTD04" : "LastNDK14ID";
        else if (t == 2)
            value.clear();
        else if (t == 3 || t == 4)
            value = "DTDVer3ETID";
        else
            value = "DTDVer5ETID";
    }
    // The type-5 value names a type-5 standard only, so the automatic match never lands on
    // a standard of another generation.
    if (value == "DTDVer5ETID" && chosen.dtdVer != 5) return;
    if (!value.empty()) reg.WriteString(value, chosen.id);
}

}  // namespace velview
