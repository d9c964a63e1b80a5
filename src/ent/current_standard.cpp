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

namespace {

// One stored generation of the user list: absent (no length), read, or present but unreadable
// (its bytes and the reason kept).
struct StoredGeneration {
    bool present = false;
    bool readable = false;
    TEntTypeList list;
    std::string bytes;
    std::string problem;
};

StoredGeneration ReadGeneration(const TExtRegistry& reg, const std::string& lengthName,
                                const std::string& stringsName) {
    StoredGeneration g;
    const int length = reg.ReadInteger(lengthName, 0);
    if (length < 1) return g;
    g.present = true;
    const auto value = settings_store::Read(reg.Key(), stringsName);
    if (!value) {
        g.problem = stringsName + " is missing while " + lengthName + " is " + std::to_string(length);
        return g;
    }
    g.bytes = value->data;
    // A text value is taken as it is, as the store reads one; binary data must be as long as
    // its length value says, or it belongs to another write.
    if (value->type == settings_store::ValueType::Binary && value->data.size() != static_cast<std::size_t>(length)) {
        g.problem = stringsName + " holds " + std::to_string(value->data.size()) + " bytes, " + lengthName + " says " +
                    std::to_string(length);
        return g;
    }
    // The stored list is CP932 text, as every file of the program.
    const auto decoded = text::DecodeCp932(g.bytes);
    if (!decoded.ok()) {
        g.problem = stringsName + ": byte " + std::to_string(decoded.badOffsets.front()) + " is no CP932 text";
        return g;
    }
    try {
        g.list.Parse(SplitLines(decoded.utf8));
    } catch (const EStandardFormat& e) {
        g.problem = stringsName + ": " + e.what();
        g.list.Clear();
        return g;
    }
    g.readable = true;
    return g;
}

// Where a newest generation that did not read is kept, so that saving never destroys it.
constexpr const char* kUnreadStrings = "ETStringsUnread";
constexpr const char* kUnreadLength = "ETLengthUnread";

}  // namespace

TEntTypeList LoadStandardList(std::vector<std::string>* problems) {
    TEntTypeList user;
    const TExtRegistry reg = ViewerSettings();
    bool newestUnread = false;
    for (const auto& [lengthName, stringsName] : StoredGenerations()) {
        StoredGeneration g = ReadGeneration(reg, lengthName, stringsName);
        if (!g.present) continue;
        if (!g.readable) {
            // An older generation is better than none; the unread one is kept when saving.
            if (problems)
                problems->push_back("stored standards not read (" + g.problem + ")" +
                                    (newestUnread ? "" : "; an older stored list is used if there is one"));
            newestUnread = true;
            continue;
        }
        user = std::move(g.list);
        break;
    }
    user.ReduceToUserGroup();
    user.MergeBuiltIns(BuiltInStandards());
    return user;
}

Outcome<StoreStatus> SaveUserStandards(const TEntTypeList& list) {
    Outcome<StoreStatus> r;
    TEntTypeList users;
    for (int i = 0; i < list.Count(); ++i)
        if (list.At(i).IsUserGroup()) users.AddCopy(list.At(i));
    std::string text;
    for (const std::string& l : users.Serialize()) text += l + "\r\n";
    const auto enc = text::EncodeCp932(text);
    if (!enc.ok()) {
        r.code = StoreStatus::NotStored;
        r.message = "ユーザー形式の適用基準（案）を保存できませんでした。\r\r保存できない文字 " +
                    text::DescribeCharAt(text, enc.badOffsets.front()) + " があります。";
        return r;
    }
    const TExtRegistry reg = ViewerSettings();
    using settings_store::Value;
    using settings_store::ValueType;
    std::vector<std::pair<std::string_view, Value>> values;
    values.emplace_back("ETStringsG", Value{ValueType::Binary, enc.bytes, 0});
    values.emplace_back("ETLengthG", Value{ValueType::Integer, {}, static_cast<std::int32_t>(enc.bytes.size())});
    // The newest generation that did not read is kept aside before it is replaced.
    StoredGeneration newest = ReadGeneration(reg, "ETLengthG", "ETStringsG");
    if (newest.present && !newest.readable) {
        values.emplace_back(kUnreadStrings, Value{ValueType::Binary, newest.bytes, 0});
        values.emplace_back(kUnreadLength,
                            Value{ValueType::Integer, {}, static_cast<std::int32_t>(newest.bytes.size())});
    }
    try {
        // Length and list land together: a length of another write would make the list unreadable.
        settings_store::WriteAll(reg.Key(), values);
    } catch (const std::exception& e) {
        r.code = StoreStatus::NotStored;
        r.message = std::string("ユーザー形式の適用基準（案）を保存できませんでした。\r\r") + e.what();
    }
    return r;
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

const TEntType* FindStandardForGuideline(const DeliveryKind& data, std::string_view guideline,
                                         const TEntTypeList& list) {
    if (data.dtdType <= 0 || guideline.empty()) return nullptr;
    // The standard in use wins whenever it carries the guideline the delivery names.
    if (GuidelineOfStandard(g_current) == guideline) return nullptr;
    std::vector<const TEntType*> carriers;
    for (int i = 0; i < list.Count(); ++i)
        if (StandardFitsDelivery(list.At(i), data) && GuidelineOfStandard(list.At(i)) == guideline)
            carriers.push_back(&list.At(i));
    if (carriers.size() == 1) return carriers.front();
    // Several carry it (a user standard made from a built-in one): the one last used for this
    // kind of data decides; without one, nothing is guessed.
    const std::string last = ViewerSettings().ReadString(RememberedValueOf(data).first, "");
    for (const TEntType* e : carriers)
        if (e->id == last) return e;
    return nullptr;
}

std::string GuidelineSwitchMessage(std::string_view guideline, const TEntType& standard) {
    return "適用要領基準 '" + std::string(guideline) + "' に合わせて、使用する適用基準（案）を '" + standard.name +
           "' に設定します。";
}

void UseStandard(const TEntType& standard, bool remember) {
    SetCurrentStandard(standard);
    if (remember) ViewerSettings().WriteString("CurETID", standard.id);
}

std::optional<std::string> MatchStandardToGuideline(const DeliveryKind& data, std::string_view guideline,
                                                    const TEntTypeList& list, bool remember) {
    const TEntType* chosen = FindStandardForGuideline(data, guideline, list);
    if (!chosen) return std::nullopt;
    const TEntType standard = *chosen;
    UseStandard(standard, remember);
    return GuidelineSwitchMessage(guideline, standard);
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

void RenameStandardReferences(const std::string& oldId, const std::string& newId) {
    TExtRegistry reg = ViewerSettings();
    for (const char* value : {"CurETID", "DTDVer1ETID", "DTDVer2ETID", "LastNou15ID", "LastNDK14ID",
                              "LastNDK14ID_DTD04", "DTDVer3ETID", "DTDVer5ETID"})
        if (reg.ValueExists(value) && reg.ReadString(value) == oldId) reg.WriteString(value, newId);
}

}  // namespace velview
