// The field indexes of a photo information record: the common vocabulary of panes, filters,
// sort keys, CSV columns and checks.
#pragma once

#include <string_view>

namespace velview {

// The keys are short romanised abbreviations of the Japanese item names (docs/GLOSSARY.md);
// they are also the keys of stored settings and grid layouts, so their spelling stays.
namespace fld {
enum : int {
    PctLBn = 0,  // 写真-大分類: major photo category (photo, large class)
    PctKbn,      // 写真区分: photo category (kubun)
    KshNam,      // 工種: work type (koushu name)
    SbtNam,      // 種別: kind (shubetsu name)
    SaiNam,      // 細別: detail (saibetsu name)
    PctTtl,      // 写真タイトル: photo title
    PctKR1,      // 工種区分予備1: work breakdown spare 1 (editions 1-2)
    PctKR2,      // 工種区分予備2
    PctKR3,      // 工種区分予備3
    PctPlc,      // 撮影箇所: shooting place
    PctFNm,      // 写真ファイル名: photo file name
    RefFN1,      // 参考図ファイル名1: reference drawing file 1 (editions 1-2)
    RefFN2,      // 参考図ファイル名2
    RefFN3,      // 参考図ファイル名3
    PctFlg,      // 写真整理フラグ: filing flag (edition 1 only)
    PctYMD,      // 撮影年月日: shooting date
    PctFIR,      // 写真ファイル情報予備: photo file spare
    AddIfR,      // 付加情報予備: additional information spare
    FlmNum,      // フィルム番号: film number
    KomNum,      // コマ番号: frame number
    PctIfR,      // 撮影情報予備: shooting information spare
    SkoKan,      // 施工管理値: construction-management values
    SkoKnR,      // 施工管理値予備: construction-management spare
    JkyExR,      // 状況説明予備: situation note spare
    UkeExR,      // 請負者説明文 / 受注者説明文: contractor's note
    HtsExR,      // 発注者説明文: orderer's note
    PctIR1,      // 写真情報予備1: photo information spare 1
    PctIR2,      // 写真情報予備2
    PctIR3,      // 写真情報予備3
    PctMIMID,    // 写真MIME: MIME type of the photo
    RedMM1ID,    // 参考図1-MIME (the key's spelling "Red" is kept: stored settings use it)
    RefMM2ID,    // 参考図2-MIME
    RefMM3ID,    // 参考図3-MIME
    ExtInf,      // 現在未使用: unused
    SktID,       // 測点ID: station id
    KmkSel,      // 項目選択情報: item-selection flags (40 flags, held as hexadecimal text)
    SrlNum,      // シリアル番号: serial number
    MdaNum,      // メディア番号: medium number
    PctFJN,      // 写真ファイル日本語名: photo file Japanese name
    PctKRX,      // 工種区分予備 (list): work breakdown spares, editions 3-5
    RefFNX,      // 参考図ファイル名 (list): reference drawing files
    RefFJX,      // 参考図ファイル日本語名 (list)
    RefTtX,      // 参考図タイトル (list): reference drawing titles
    RefMIX,      // 参考図MIME (list)
    AddIRX,      // 付加情報予備 (list)
    TPcIRX,      // 撮影情報予備 (list) (the key's spelling "TPc" is kept)
    SkoKRX,      // 施工管理値予備 (list)
    PctIRX,      // 写真情報予備 (list)
    DaiPct,      // 代表写真: representative photo ("1"/"0")
    TeiPct,      // 提出写真: submitted photo
    FrqPct,      // 提出頻度写真: photo required by the submission frequency ("1"/"0")
    KtkExR,      // 監督員説明文: supervisor's note
};
}  // namespace fld

constexpr int kFieldCount = 52;

constexpr bool IsListField(int f) { return f >= fld::PctKRX && f <= fld::PctIRX; }
constexpr bool IsValidField(int f) { return f >= 0 && f < kFieldCount; }

// "PctLBn" … "FrqPct", and "KtkExR" for index 51; empty outside 0-51.
std::string_view FieldKey(int f);
// "写真-大分類" …; index 51 has no caption of its own and reads "監督員説明文".
std::string_view FieldCaption(int f);
// The index of a key (ASCII case ignored), -1 when none.
int FieldOfKey(std::string_view key);

}  // namespace velview
