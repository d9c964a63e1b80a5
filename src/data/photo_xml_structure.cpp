#include "data/photo_xml_structure.h"

namespace velview {

namespace {

constexpr bool R = true;   // required
constexpr bool O = false;  // optional
constexpr bool N = true;   // may repeat

// --- edition 5: PHOTO05.DTD ---------------------------------------------------------------

constexpr ChildRule k5Root[] = {{"基礎情報", R}, {"写真情報", R, N}, {"ソフトメーカ用TAG", O, N}};
constexpr ChildRule k5Basic[] = {{"写真フォルダ名", R}, {"参考図フォルダ名", O}, {"適用要領基準", R}};
constexpr ChildRule k5Photo[] = {{"写真ファイル情報", R}, {"撮影工種区分", R}, {"付加情報", O, N}, {"撮影情報", R},
                                 {"代表写真", R},         {"提出頻度写真", R}, {"施工管理値", O},  {"請負者説明文", O}};
constexpr ChildRule k5File[] = {
    {"シリアル番号", R}, {"写真ファイル名", R}, {"写真ファイル日本語名", O}, {"メディア番号", R}};
constexpr ChildRule k5Kind[] = {{"写真-大分類", R}, {"写真区分", O},     {"工種", O},           {"種別", O},
                                {"細別", O},        {"写真タイトル", R}, {"工種区分予備", O, N}};
constexpr ChildRule k5Added[] = {
    {"参考図ファイル名", R}, {"参考図ファイル日本語名", O}, {"参考図タイトル", R}, {"付加情報予備", O, N}};
constexpr ChildRule k5Shot[] = {{"撮影箇所", O}, {"撮影年月日", R}};

constexpr ElementRule k5[] = {
    {"photodata", k5Root},    {"基礎情報", k5Basic}, {"写真情報", k5Photo}, {"写真ファイル情報", k5File},
    {"撮影工種区分", k5Kind}, {"付加情報", k5Added}, {"撮影情報", k5Shot},
};

// --- editions 3 and 4: as edition 5 without 提出頻度写真 ----------------------------------

constexpr ChildRule k34Photo[] = {{"写真ファイル情報", R}, {"撮影工種区分", R}, {"付加情報", O, N}, {"撮影情報", R},
                                  {"代表写真", R},         {"施工管理値", O},   {"請負者説明文", O}};
constexpr ElementRule k34[] = {
    {"photodata", k5Root},    {"基礎情報", k5Basic}, {"写真情報", k34Photo}, {"写真ファイル情報", k5File},
    {"撮影工種区分", k5Kind}, {"付加情報", k5Added}, {"撮影情報", k5Shot},
};

// --- edition 2 (PHOTO02.DTD, PHOTO02N.DTD, the expressway documents) ------------------------

constexpr ChildRule k2Root[] = {
    {"基礎情報", R}, {"ソフトウェア情報", O}, {"工事情報", O}, {"写真情報", O, N}, {"ソフトメーカ用TAG", O, N}};
constexpr ChildRule k2RootExpressway[] = {
    {"基礎情報", R}, {"ソフトウェア情報", O}, {"写真情報", O, N}, {"ソフトメーカ用TAG", O, N}};
constexpr ChildRule k2Basic[] = {
    {"写真フォルダ名", O}, {"参考図フォルダ名", O}, {"適用基準", O, false, "適用要領"}, {"媒体情報予備", O}};
constexpr ChildRule k2Software[] = {
    {"ソフトウェア名", O}, {"バージョン情報", O}, {"メーカ名", O}, {"メーカ連絡先", O}, {"ソフトメーカ用TAG", O, N}};
constexpr ChildRule k2Construction[] = {{"工事件名等", O}, {"発注者情報", O}, {"請負者情報", O}, {"請負者備考", O}};
constexpr ChildRule k2Title[] = {{"発注年度", O}, {"案件番号", O},      {"路線水系名等", O},
                                 {"工事番号", O}, {"河川-路線名等", O}, {"工事名称", O},
                                 {"工事箇所", O}, {"工期開始日", O},    {"工期終了日", O}};
constexpr ChildRule k2Orderer[] = {
    {"発注者-大分類", O}, {"発注者-中分類", O}, {"発注者-小分類", O}, {"発注者コード", O}};
constexpr ChildRule k2Contractor[] = {{"請負者名", O}, {"請負者コード", O}};
constexpr ChildRule k2Photo[] = {{"写真ファイル情報", O}, {"撮影工種区分", O}, {"付加情報", O, N}, {"撮影情報", O},
                                 {"施工管理値情報", O},   {"状況説明予備", O}, {"その他", O}};
constexpr ChildRule k2File[] = {{"シリアル番号", O}, {"写真ファイル名", O}, {"写真ファイル日本語名", O},
                                {"メディア番号", O}, {"写真MIME", O},       {"写真ファイル情報予備", O}};
constexpr ChildRule k2Kind[] = {{"写真-大分類", O}, {"写真区分", O},     {"工種", O},           {"種別", O},
                                {"細別", O},        {"写真タイトル", O}, {"工種区分予備", O, N}};
constexpr ChildRule k2Added[] = {{"参考図ファイル名", O},
                                 {"参考図ファイル日本語名", O},
                                 {"参考図タイトル", O},
                                 {"参考図MIME", O},
                                 {"付加情報予備", O}};
constexpr ChildRule k2Shot[] = {{"撮影箇所", O}, {"撮影年月日", O}, {"撮影情報予備", O, N}};
constexpr ChildRule k2Values[] = {{"施工管理値", O}, {"施工管理値予備", O, N}};
constexpr ChildRule k2Other[] = {{"請負者説明文", O, false, "受注者説明文"}, {"写真情報予備", O, N}};

constexpr ElementRule k2[] = {
    {"photodata", k2Root},        {"基礎情報", k2Basic},   {"ソフトウェア情報", k2Software},
    {"工事情報", k2Construction}, {"工事件名等", k2Title}, {"発注者情報", k2Orderer},
    {"請負者情報", k2Contractor}, {"写真情報", k2Photo},   {"写真ファイル情報", k2File},
    {"撮影工種区分", k2Kind},     {"付加情報", k2Added},   {"撮影情報", k2Shot},
    {"施工管理値情報", k2Values}, {"その他", k2Other},
};
constexpr ElementRule k2Expressway[] = {
    {"photodata", k2RootExpressway},
    {"基礎情報", k2Basic},
    {"ソフトウェア情報", k2Software},
    {"写真情報", k2Photo},
    {"写真ファイル情報", k2File},
    {"撮影工種区分", k2Kind},
    {"付加情報", k2Added},
    {"撮影情報", k2Shot},
    {"施工管理値情報", k2Values},
    {"その他", k2Other},
};

// --- edition 1 (PHOTO.DTD): flat sections --------------------------------------------------

constexpr ChildRule k1Root[] = {{"基礎情報", R}, {"工事情報", O}, {"写真情報", O, N}, {"ソフトメーカ用TAG", O, N}};
constexpr ChildRule k1Basic[] = {{"DTDバージョン", O}, {"写真フォルダ名", O}, {"参考図フォルダ名", O},
                                 {"媒体情報予備", O},  {"ソフトウェア名", O}, {"バージョン情報", O},
                                 {"メーカ名", O},      {"メーカ連絡先", O},   {"ソフトメーカ用TAG", O, N}};
constexpr ChildRule k1Construction[] = {
    {"発注年度", O},     {"工事番号", O},   {"河川路線名等", O},  {"工事名称", O},      {"工事箇所", O},
    {"工期開始日", O},   {"工期終了日", O}, {"発注者-大分類", O}, {"発注者-中分類", O}, {"発注者-小分類", O},
    {"発注者コード", O}, {"請負者名", O},   {"請負者コード", O},  {"発注者備考", O},    {"請負者備考", O}};
constexpr ChildRule k1Photo[] = {{"シリアル番号", O},
                                 {"写真ファイル名", O},
                                 {"メディア番号", O},
                                 {"写真整理フラグ", O},
                                 {"写真ファイル情報予備", O},
                                 {"写真-大分類", O},
                                 {"写真区分", O},
                                 {"工種", O},
                                 {"種別", O},
                                 {"細別", O},
                                 {"写真タイトル", O},
                                 {"工種区分予備1", O},
                                 {"工種区分予備2", O},
                                 {"工種区分予備3", O},
                                 {"参考図1", O},
                                 {"参考図2", O},
                                 {"参考図3", O},
                                 {"撮影箇所", O},
                                 {"付加情報予備", O},
                                 {"撮影年月日", O},
                                 {"フィルム番号", O},
                                 {"コマ番号", O},
                                 {"撮影情報予備", O},
                                 {"施工管理値", O},
                                 {"施工管理値予備", O},
                                 {"状況説明予備", O},
                                 {"請負者説明文", O},
                                 {"発注者説明文", O},
                                 {"写真情報予備1", O},
                                 {"写真情報予備2", O},
                                 {"写真情報予備3", O},
                                 {"写真MIME", O},
                                 {"参考図1-MIME", O},
                                 {"参考図2-MIME", O},
                                 {"参考図3-MIME", O}};

constexpr ElementRule k1[] = {
    {"photodata", k1Root}, {"基礎情報", k1Basic}, {"工事情報", k1Construction}, {"写真情報", k1Photo}};

// Editions 1 and 2 are known from their document structures only: order and place are
// checked, requirements are left to the record checks. Editions 3 and 4 take the
// requirements of PHOTO05.DTD, which differs from them only by 提出頻度写真.
const EditionStructure kEditions[] = {
    {"PHOTO.DTD", false, k1},
    {"PHOTO02.DTD", false, k2},
    {"PHOTO02.DTD（工事記録写真等撮影要領）", false, k2Expressway},
    {"PHOTO03.DTD", true, k34},
    {"PHOTO04.DTD", true, k34},
    {"PHOTO05.DTD", true, k5},
};

bool Names(const ChildRule& c, std::string_view element) {
    return c.name == element || (!c.alias.empty() && c.alias == element);
}

}  // namespace

const EditionStructure* StructureOf(int dtdVersion, int dtdVariant) {
    switch (dtdVersion) {
        case 1:
            return &kEditions[0];
        case 2:
            return dtdVariant == 5 ? &kEditions[2] : &kEditions[1];
        case 3:
            return &kEditions[3];
        case 4:
            return &kEditions[4];
        case 5:
            return &kEditions[5];
        default:
            return nullptr;
    }
}

const ElementRule* RuleOf(const EditionStructure& edition, std::string_view element) {
    for (const ElementRule& e : edition.elements)
        if (e.name == element) return &e;
    return nullptr;
}

bool EditionUses(const EditionStructure& edition, std::string_view element) {
    if (element == "photodata") return true;
    for (const ElementRule& e : edition.elements)
        for (const ChildRule& c : e.children)
            if (Names(c, element)) return true;
    return false;
}

bool AnyEditionUses(std::string_view element) {
    for (const EditionStructure& e : kEditions)
        if (EditionUses(e, element)) return true;
    return false;
}

std::string_view ParentIn(const EditionStructure& edition, std::string_view element) {
    for (const ElementRule& e : edition.elements)
        for (const ChildRule& c : e.children)
            if (Names(c, element)) return e.name;
    return {};
}

}  // namespace velview
