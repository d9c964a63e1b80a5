/*
 * Applies the rules for the user's own standards to a TEntTypeList. Every way of adding first
 * checks ListFullMessage: copying, new from a standard, new from a template and registering the
 * standard in use. Each result is a StandardEdit whose code says why the action was refused or
 * whose index names the entry touched. Names are split into base and edition and rejoined as
 * base[edition], and generated names take the smallest free number. CheckStandardName validates
 * the dialog's input, and ApplyStandardEdit decides whether an edit needs a new edit date or id.
 */
#include "ent/user_standards.h"

#include <charconv>

#include "common/text_encoding.h"

namespace velview {
namespace {

StandardEdit Refused(StandardEditStatus code, std::string message) {
    StandardEdit r;
    r.code = code;
    r.message = std::move(message);
    return r;
}

StandardEdit Added(int index) {
    StandardEdit r;
    r.index = index;
    return r;
}

// Compares the whole name exactly, edition included.
bool NameTaken(const TEntTypeList& list, std::string_view name) {
    for (int i = 0; i < list.Count(); ++i)
        if (list.At(i).name == name) return true;
    return false;
}

std::size_t CodePoints(std::string_view s) {
    std::size_t n = 0, pos = 0;
    char32_t cp = 0;
    // Counts code points, not bytes, so "工事A" gives 3. The loop relies on NextCodePoint moving pos
    // forward on every call.
    while (pos < s.size()) {
        text::NextCodePoint(s, pos, cp);
        ++n;
    }
    return n;
}

}  // namespace

int DefinitionVersion(const TEntType& e) {
    const std::string_view v = TrimControl(e.version);
    int n = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The trimmed text must parse as one integer. "500" gives 500, while "5.01" or an empty
    // version gives kNewestDefinitionVersion + 1 and so counts as newer.
    if (ec != std::errc() || p != v.data() + v.size()) return kNewestDefinitionVersion + 1;
    return n;
}

bool IsNewerDefinition(const TEntType& e) { return DefinitionVersion(e) > kNewestDefinitionVersion; }

StandardName SplitStandardName(std::string_view name) {
    StandardName n;
    const std::size_t open = name.find('[');
    // "a]b[x]y" gives base "ab" and edition "x": text after the closing bracket is lost, and an
    // unclosed "[x" still yields edition "x".
    for (char c : name.substr(0, open))
        if (c != ']') n.base += c;
    if (open == std::string_view::npos) return n;
    std::string_view edition = name.substr(open + 1);
    if (const std::size_t close = edition.find(']'); close != std::string_view::npos)
        edition = edition.substr(0, close);
    n.edition = std::string(edition);
    return n;
}

std::string JoinStandardName(std::string_view base, std::string_view edition) {
    std::string name(base);
    if (!edition.empty()) name.append("[").append(edition).append("]");
    return name;
}

std::string ListFullMessage(const TEntTypeList& list) {
    if (list.Count() < kMaxStandards) return {};
    return "一覧に登録できる適用基準（案）は" + std::to_string(kMaxStandards) +
           "個までです。\r\rユーザー形式の数を減らしてから、再度このメニューを選択してください。";
}

std::string CopyName(const TEntTypeList& list, const TEntType& source) {
    const StandardName parts = SplitStandardName(source.name);
    for (int n = 1;; ++n) {
        const std::size_t keep = n == 1 ? 32 : n < 10 ? 31 : 30;
        const std::string mark = n == 1 ? "(コピー)" : "(コピー" + std::to_string(n) + ")";
        const std::string name = JoinStandardName(text::CutToCp932Bytes(parts.base, keep) + mark, parts.edition);
        // The list holds at most kMaxStandards names, so a free one is found before that.
        if (!NameTaken(list, name) || n > kMaxStandards) return name;
    }
}

StandardEdit CopyStandard(TEntTypeList& list, int index) {
    // The checks run in this order: an invalid index is reported before a full list, and a full
    // list before a newer definition.
    if (index < 0 || index >= list.Count()) return Refused(StandardEditStatus::NoSuchEntry, "");
    if (std::string full = ListFullMessage(list); !full.empty())
        return Refused(StandardEditStatus::ListFull, std::move(full));
    if (IsNewerDefinition(list.At(index)))
        return Refused(StandardEditStatus::NewerVersion,
                       "この適用基準（案）は、バージョンが新しいため複写できません。");
    const std::string name = CopyName(list, list.At(index));
    const int added = list.Duplicate(index);
    list.At(added).name = name;
    list.At(added).NewEditDate();
    return Added(added);
}

StandardEdit NewStandardFrom(TEntTypeList& list, int index) {
    if (index < 0 || index >= list.Count()) return Refused(StandardEditStatus::NoSuchEntry, "");
    if (std::string full = ListFullMessage(list); !full.empty())
        return Refused(StandardEditStatus::ListFull, std::move(full));
    if (IsNewerDefinition(list.At(index)))
        return Refused(StandardEditStatus::NewerVersion,
                       "この適用基準（案）は、バージョンが新しいため元にできません。");
    const int added = list.Duplicate(index);
    list.At(added).NewEditDate();
    return Added(added);
}

std::string NewStandardName(const TEntTypeList& list, int dtdType) {
    for (int n = 1;; ++n) {
        // Tries "ユーザー形式1", "ユーザー形式2" and so on, each with the suffix, and takes the first name not
        // in the list. The loop also ends once n exceeds kMaxStandards.
        std::string name = "ユーザー形式" + std::to_string(n) + EditionSuffix(dtdType);
        if (!NameTaken(list, name) || n > kMaxStandards) return name;
    }
}

StandardEdit NewStandardFromTemplate(TEntTypeList& list, bool dtdType5) {
    if (std::string full = ListFullMessage(list); !full.empty())
        return Refused(StandardEditStatus::ListFull, std::move(full));
    // The DTD type picks both the template id and the edition suffix of the generated name.
    const int dtd = dtdType5 ? 5 : 4;
    const std::string name = NewStandardName(list, dtd);
    const int added = list.AddTemplateById(dtdType5 ? "000C0020" : "000C0018");
    list.At(added).name = name;
    return Added(added);
}

StandardEdit RegisterStandardInUse(TEntTypeList& list, const TEntType& inUse) {
    if (std::string full = ListFullMessage(list); !full.empty())
        return Refused(StandardEditStatus::ListFull, std::move(full));
    TEntType entry = inUse;
    // Only the group is changed here; no definition-version or name check is made.
    entry.groupIdx = kUserGroupIdx;
    // The id stays (it is not in the list), so the standard in use is this entry from now on.
    return Added(list.AddCopy(entry));
}

bool CanDeleteStandard(const TEntTypeList& list, int index, const TEntType& inUse) {
    return index >= 0 && index < list.Count() && list.At(index).IsUserGroup() && list.At(index).id != inUse.id;
}

StandardEdit DeleteStandard(TEntTypeList& list, int index, const TEntType& inUse) {
    if (index < 0 || index >= list.Count()) return Refused(StandardEditStatus::NoSuchEntry, "");
    if (!list.At(index).IsUserGroup())
        return Refused(StandardEditStatus::NotUserGroup, "ユーザー形式以外の適用基準（案）は削除できません。");
    if (list.At(index).id == inUse.id)
        return Refused(StandardEditStatus::InUse, "使用中の適用基準（案）は削除できません。");
    // The returned index is where the entry was, which now holds the following entry or lies past
    // the end.
    list.Delete(index);
    return Added(index);
}

std::string DeleteQuestion(const TEntType& e) { return " '" + e.name + "' を削除します。\n\nよろしいですか？"; }

const char* const kForbiddenNameCharacters = "\\/:,;*?\"<>|[]";

Outcome<StandardEditStatus> CheckStandardName(std::string_view base, std::string_view edition) {
    Outcome<StandardEditStatus> r;
    // The code stays NameRefused until every check has passed.
    r.code = StandardEditStatus::NameRefused;
    if (base.empty()) {
        r.message = "適用基準（案）を入力してください。";
        return r;
    }
    // The base is checked fully before the edition. Within each part, forbidden characters are
    // checked first, then control characters, then characters CP932 cannot hold.
    for (std::string_view part : {base, edition}) {
        if (part.find_first_of(kForbiddenNameCharacters) != std::string_view::npos) {
            std::string list;
            // Lists the forbidden characters separated by single spaces for the message.
            for (const char* c = kForbiddenNameCharacters; *c; ++c) list.append(list.empty() ? "" : " ").push_back(*c);
            r.message = "適用基準（案）名には、以下の文字を使う事はできません。\r\r" + list;
            return r;
        }
        // Control characters would break the line of the stored list.
        for (char c : part)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                r.message = "適用基準（案）名に制御文字は使えません。";
                return r;
            }
        if (const std::size_t bad = text::FirstNonCp932(part); bad != std::string_view::npos) {
            r.message =
                "適用基準（案）名に、保存できない文字 " + text::DescribeCharAt(part, bad) + " が含まれています。";
            return r;
        }
    }
    // The limits count code points, so a 40-character name of double-byte characters passes even
    // though it is longer in bytes.
    if (CodePoints(base) > kMaxNameCharacters) {
        r.message = "適用基準（案）名は" + std::to_string(kMaxNameCharacters) + "文字以内で入力してください。";
        return r;
    }
    if (CodePoints(edition) > kMaxEditionCharacters) {
        r.message = "改定日付は" + std::to_string(kMaxEditionCharacters) + "文字以内で入力してください。";
        return r;
    }
    r.code = StandardEditStatus::Done;
    return r;
}

bool ApplyStandardEdit(TEntType& entry, TEntType edited) {
    const bool renamed = edited.name != entry.name;
    // A rename alone gives a new edit date and a new id. A content change without a rename gets a
    // new date but keeps the id. With no change, the entry is still overwritten and false is
    // returned.
    const bool changed = renamed || !edited.Equals(entry, kCompareDtdType);
    if (changed) edited.NewEditDate();
    if (renamed) edited.NewId();
    entry = std::move(edited);
    return changed;
}

std::optional<std::string> RefusalForLoadedData(const TEntType& standard, const std::optional<DeliveryKind>& data) {
    // With no data loaded there is never a refusal.
    if (!data || StandardFitsDelivery(standard, *data)) return std::nullopt;
    return "現在読み込んでいるデータには、この適用基準（案）を使用することはできません。";
}

std::string ChoiceQuestion(const TEntType& e) {
    return "使用する適用基準（案）を '" + e.name + "' に設定します。\r\rよろしいですか？";
}

const char* const kDiscardStandardInUseQuestion =
    "現在使用中の適用基準（案）は、一覧に登録されていません。\r\r使用する適用基準（案）を変更すると、現在使用中の適用基"
    "準"
    "（案）は\r破棄されますが、よろしいですか？";

}  // namespace velview
