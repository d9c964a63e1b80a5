/*
 * Loads the work-type master that belongs to a standard code and checks classification lines
 * against it. TRule reads one master, preferring a same-named file in the user's masters folder
 * over the built-in folder, and caches it by code, identifier and source. TRuleInspector, reached
 * through Instance(), prepares the rule for each code it is asked about and reports each failing
 * code once. It answers the checks only while Active. TKojKnrChk looks up length limits in the
 * standard's own settings, falling back to DEFAULT.
 */
#include "ent/work_type_master.h"

#include "common/ext_registry.h"
#include "common/file_io.h"
#include "common/text_encoding.h"
#include "common/tree_ini.h"
#include "ent/code_sets.h"
#include "ent/current_standard.h"
#include "ent/ent_info.h"

namespace velview {
namespace fs = std::filesystem;

namespace {
fs::path g_masterFolder;
}

std::string WorkTypeMasterName(std::string_view code) {
    static const struct {
        const char* code;
        const char* master;
    } kMasters[] = {{"D00001412", "Ksh102"}, {"DS0001604", "Ksh109"}, {"D00001807", "Ksh111"},
                    {"D00002407", "Ksh130"}, {"D00002807", "Ksh146"}, {"D00002907", "Ksh154"}};
    // Only the codes in this table have a master; any other code yields an empty name, which
    // TRule::Prepare refuses.
    for (const auto& m : kMasters)
        if (code == m.code) return m.master;
    return {};
}

void SetWorkTypeMasterFolder(fs::path folder) { g_masterFolder = std::move(folder); }
const fs::path& WorkTypeMasterFolder() { return g_masterFolder; }
fs::path UserMasterFolder() { return UserDataFolder() / "masters"; }

void TRule::Prepare(const std::string& code, const std::string& identifier) {
    const std::string base = WorkTypeMasterName(code);
    if (base.empty()) throw IoError("standard " + code + " has no work-type master");
    // A user's own master of the name wins over the built-in one.
    const fs::path own = FindEntryNoCase(UserMasterFolder(), base + ".txt");
    const bool user = !own.empty() && IsRegularFile(own);
    const fs::path folder = user ? UserMasterFolder() : WorkTypeMasterFolder();
    const fs::path source = user ? own : folder / (base + ".txt");
    // Nothing is reread while the code, the identifier and the chosen file are all unchanged.
    if (loaded_ && code == code_ && identifier == identifier_ && source == source_) return;
    bool visible = true;
    // The built-in masters are representative lists; a master says so in its settings, and
    // one without them (a user's) is taken as transcribed.
    bool transcribed = true;
    TTreeIni settings;
    const fs::path settingsFile = FindEntryNoCase(folder, base + ".tin");
    if (!settingsFile.empty()) settings.LoadFile(settingsFile.string(), LoadMode::Open);
    TExtStringList& info = settings.Values("Vel Information");
    // Without a settings file, or with one whose FileType is not "Ksh", both flags stay true.
    if (info.ReadString("FileType") == "Ksh") {
        visible = info.ReadBool("KbnTreeVisible", true);
        transcribed = info.ReadBool("Transcribed", true);
    }
    TTreeString master;
    const std::string bytes = ReadRegularFile(source);
    // A master is taken as UTF-8 when it is valid UTF-8; otherwise it is decoded from CP932.
    master.SetText(text::IsValidUtf8(bytes) ? bytes : text::DecodeCp932(bytes).utf8);
    // Members change only after every read has succeeded, so a throw above keeps the previous
    // master, code and source.
    master_ = std::move(master);
    treeVisible_ = visible;
    transcribed_ = transcribed;
    source_ = source;
    code_ = code;
    identifier_ = identifier;
    loaded_ = true;
}

TRuleInspector::TRuleInspector() : rule_(std::make_unique<TRule>()), settings_("frmSelEntType") {}

TRuleInspector& TRuleInspector::Instance() {
    static TRuleInspector instance;
    return instance;
}

bool TRuleInspector::Active() const {
    return IsExpresswayCode(CurrentStandard().code) && settings_.ReadInteger("ChkKSS", 0) == 0;
}

void TRuleInspector::Prepare(const std::string& code) {
    if (!Active()) return;
    const std::string identifier = TEntInfo::Instance().CodeValue(code, "DefKshID");
    // Asked for every photo: once prepared for a code, the master stays until the code or its
    // identifier changes (a master put in the user folder meanwhile counts from then on).
    if (code == lastCode_ && rule_->Loaded() && rule_->Identifier() == identifier) return;
    lastCode_ = code;
    try {
        rule_->Prepare(code, identifier);
        failedCode_.clear();
    } catch (const IoError& e) {
        // A code that keeps failing is reported once; it is reported again only after another code
        // has been prepared successfully in between.
        if (failedCode_ != code) problems_.push_back("work-type check off for " + code + ": " + e.what());
        failedCode_ = code;
    }
}

bool TRuleInspector::UsableFor(const std::string& code) {
    Prepare(code);
    // A failure leaves the previous master in rule_, which is why the code comparison is needed as
    // well.
    return failedCode_ != code && rule_->Loaded() && rule_->Code() == code;
}

bool TRuleInspector::MasterTranscribed(const std::string& code) {
    return Active() && UsableFor(code) && rule_->Transcribed();
}

std::vector<std::string> TRuleInspector::TakeProblems() {
    std::vector<std::string> out;
    out.swap(problems_);
    return out;
}

int TRuleInspector::CheckClassification(const std::string& code, const std::vector<std::string>& lines) {
    if (!Active()) return 1;
    // For an expressway code the first line must be "工事"; otherwise, as when inactive, 1 is
    // returned without any lookup.
    if (IsExpresswayCode(code) && (lines.empty() || lines[0] != "工事")) return 1;
    TTreeIniItem* section = TEntInfo::Instance().ClassificationRoot(code);
    int count = 0;
    // Walks the classification tree one line per level by each child's Name. The result is the
    // number of levels matched minus one: -1 when even the first line is missing, 0 for one match.
    for (std::size_t d = 0; section && d < lines.size(); ++d) {
        TTreeIniItem* next = nullptr;
        for (int i = 0; i < section->Count() && !next; ++i) {
            TTreeIniItem* c = section->Peek(i);
            if (c && c->Values().ReadString("Name") == lines[d]) next = c;
        }
        if (!next) break;
        ++count;
        section = next;
    }
    return count - 1;
}

int TRuleInspector::CheckWorkTypes(const std::string& code, const std::vector<std::string>& in) {
    // Takes at most five lines and pads with empty ones, so lines[0] to lines[4] always exist.
    std::vector<std::string> lines(in.begin(), in.begin() + std::min<std::size_t>(in.size(), 5));
    lines.resize(5);
    const std::string &major = lines[0], &workType = lines[2], &kind = lines[3], &detail = lines[4];
    if (IsExpresswayCode(code)) {
        if (major != "工事") return 2;
        if (workType.empty() && kind.empty() && detail.empty()) return 2;
    }
    if (!Active() || !UsableFor(code)) return 2;

    // Each level must be found exactly: the first match ignoring case must also match as
    // written.
    const TTreeString* list = &rule_->Master();
    int found = 0;
    for (const std::string* entry : {&workType, &kind, &detail}) {
        // The walk ends at a line without a child list or at a mismatch. A match that differs only
        // in case counts as a mismatch.
        if (!list) break;
        const int i = list->IndexOfNoCase(*entry);
        if (i < 0 || list->Line(i) != *entry) break;
        ++found;
        list = list->Child(i);
    }
    // With the work type and kind matched but the detail not, the result is 1; if the detail is
    // empty, that becomes 2 below.
    int result = found - 1;
    const std::string& current = CurrentStandard().code;
    // A lone matched work type with empty kind and detail becomes 2. The first test uses the given
    // code, the other two use the standard in use.
    if ((code == "D00001807" || current == "D00002807" || current == "D00002907") && result == 0 && kind.empty() &&
        detail.empty())
        result = 2;
    if (result == 1 && detail.empty()) result = 2;
    if (code == "D00002407" && result >= 0) result = 2;
    return result;
}

TKojKnrChk& TKojKnrChk::Instance() {
    static TKojKnrChk instance;
    return instance;
}

int TKojKnrChk::LengthLimit(std::string_view itemKey, int def) const {
    TEntInfo& info = TEntInfo::Instance();
    int v = 0;
    TTreeIniItem* own = info.CodeSection(CurrentStandard().code);
    TTreeIniItem* section = own ? own->FindChild("KojKnrChkInfo") : nullptr;
    // The standard's own KojKnrChkInfo is used only if it names the key; otherwise the DEFAULT
    // section's value applies, or 0 when that is absent too.
    if (section && section->Values().IndexOfName(itemKey) >= 0) {
        v = section->Values().ReadInteger(itemKey, 0);
    } else if (TTreeIniItem* d = info.CodeSection("DEFAULT")) {
        TTreeIniItem* fallback = d->FindChild("KojKnrChkInfo");
        v = fallback ? fallback->Values().ReadInteger(itemKey, 0) : 0;
    }
    // A result of 0 falls back to def when def is positive, so a key absent everywhere with def 20
    // gives 20.
    return (v == 0 && def > 0) ? def : v;
}

}  // namespace velview
