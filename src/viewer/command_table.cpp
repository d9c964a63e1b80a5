#include "viewer/command_table.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <algorithm>
#include <string>

#include "viewer/photo_display.h"

namespace velview::viewer {

namespace {

using K = CmdKind;

const CommandSpec kSpecs[] = {
    {Cmd::Folder, "folder", "フォルダ選択 (&F)...", K::Plain, {}},
    {Cmd::Reload, "reload", "再読み込み (&R)", K::Plain, QKeySequence(Qt::Key_F5)},
    {Cmd::PrintMenu, "printMenu", "印刷 (&P)...", K::Menu, {}},
    {Cmd::PrintList, "printList", "写真一覧印刷 (&P)...", K::Plain, QKeySequence(Qt::CTRL | Qt::Key_P)},
    {Cmd::PrintHistory, "printHistory", "検査履歴印刷 (&L)...", K::Plain, {}},
    {Cmd::PrintFileInfo, "printFileInfo", "ファイル情報印刷 (&F)...", K::Plain, {}},
    {Cmd::HistoryImport, "historyImport", "検査履歴CSV取り込み (&I)...", K::Plain, {}},
    {Cmd::HistoryExport, "historyExport", "検査履歴CSV出力 (&O)...", K::Plain, {}},
    {Cmd::FileInfoExport, "fileInfoExport", "ファイル情報CSV出力 (&L)...", K::Plain, {}},
    {Cmd::TakeoverMenu, "takeoverMenu", "検査履歴の引継ぎ(&T)...", K::Menu, {}},
    {Cmd::TakeoverImport, "takeoverImport", "引継ぎデータ取り込み(&I)...", K::Plain, {}},
    {Cmd::TakeoverExport, "takeoverExport", "引継ぎデータ出力(&O)...", K::Plain, {}},
    {Cmd::Exit, "exit", "終了 (&X)", K::Plain, {}},
    {Cmd::Copy, "copy", "クリップボードへコピー(&C)", K::Plain, {}},
    {Cmd::PhotoXml, "photoXml", "写真管理情報 - PHOTO.XML (&P)...", K::Plain, {}},
    {Cmd::ConstructionXml, "constructionXml", "工事管理情報 - INDEX_C.XML (&X)...", K::Plain, {}},
    {Cmd::ShowTree, "showTree", "分類ツリー表示(&T)", K::Switch, {}},
    {Cmd::ShowInfo, "showInfo", "写真情報表示(&I)", K::Switch, {}},
    {Cmd::ShowDisplay, "showDisplay", "写真表示(&V)", K::Switch, {}},
    {Cmd::ViewModeMenu, "viewModeMenu", "表示切替(&F)", K::Menu, {}},
    {Cmd::ViewList, "viewList", "写真一覧表示(&L)", K::Switch, {}},
    {Cmd::ViewGrid, "viewGrid", "写真情報一覧表示(&G)", K::Switch, {}},
    {Cmd::ViewFileInfo, "viewFileInfo", "ファイル情報一覧表示(&F)", K::Switch, {}},
    {Cmd::ViewCycle, "viewCycle", "表示切替", K::Plain, {}},
    {Cmd::Confirm, "confirm", "写真確認(&C)", K::Plain, {}},
    {Cmd::Compare, "compare", "写真比較(&H)", K::Plain, {}},
    {Cmd::CheckResults, "checkResults", "チェック結果(&K)...", K::Plain, {}},
    {Cmd::Prior, "prior", "前の写真 (&P)", K::Plain, QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
    {Cmd::Next, "next", "次の写真 (&N)", K::Plain, QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
    {Cmd::ReferenceMenu, "referenceMenu", "写真・参考図切替 (&S)", K::Menu, {}},
    {Cmd::RotateMenu, "rotateMenu", "写真回転(&R)", K::Menu, {}},
    {Cmd::BrightnessMenu, "brightnessMenu", "明るさ補正(&A)", K::Menu, {}},
    {Cmd::ZoomMenu, "zoomMenu", "写真表示倍率 (&Z)", K::Menu, {}},
    {Cmd::ZoomFit, "zoomFit", "全体表示 (&Z)", K::Switch, {}},
    {Cmd::TitleFile, "titleFile", "ファイル名(&F)", K::Switch, {}},
    {Cmd::TitleTitle, "titleTitle", "写真タイトル(&T)", K::Switch, {}},
    {Cmd::TitlePlace, "titlePlace", "撮影箇所(&K)", K::Switch, {}},
    {Cmd::SizeSmall, "sizeSmall", "小(&S)", K::Switch, {}},
    {Cmd::SizeMedium, "sizeMedium", "中(&M)", K::Switch, {}},
    {Cmd::SizeLarge, "sizeLarge", "大(&L)", K::Switch, {}},
    {Cmd::SizeFour, "sizeFour", "4枚(&4)", K::Switch, {}},
    {Cmd::Hints, "hints", "ファイル情報のヒント表示(&F)", K::Switch, {}},
    {Cmd::TreeImport, "treeImport", "取り込み順(&T)", K::Switch, {}},
    {Cmd::TreeClass, "treeClass", "分類名順(&B)", K::Switch, {}},
    {Cmd::TreeUp, "treeUp", "昇順(&U)", K::Switch, {}},
    {Cmd::TreeDown, "treeDown", "降順(&D)", K::Switch, {}},
    {Cmd::OrderClass, "orderClass", "分類順(&B)", K::Switch, {}},
    {Cmd::OrderFile, "orderFile", "ファイル名順(&F)", K::Switch, {}},
    {Cmd::OrderTitle, "orderTitle", "タイトル順(&T)", K::Switch, {}},
    {Cmd::OrderPlace, "orderPlace", "撮影箇所順(&K)", K::Switch, {}},
    {Cmd::OrderDate, "orderDate", "撮影年月日順(&N)", K::Switch, {}},
    {Cmd::OrderUp, "orderUp", "昇順(&U)", K::Switch, {}},
    {Cmd::OrderDown, "orderDown", "降順(&D)", K::Switch, {}},
    {Cmd::SkoGrid, "skoGrid", "施工管理値を表形式で表示(&L)", K::Switch, {}},
    {Cmd::Standard, "standard", "適用基準（案）選択(&K)...", K::Plain, {}},
    {Cmd::ShowMark, "showMark", "記入必要度の記号を表示(&H)", K::Switch, {}},
    {Cmd::GridColumns, "gridColumns", "一覧表示項目設定(&I)...", K::Plain, {}},
    {Cmd::TreeItems, "treeItems", "分類ツリー表示項目設定(&B)...", K::Plain, {}},
    {Cmd::CommentFindings, "commentFindings", "「－」 → 「指摘あり」 (&U)", K::Switch, {}},
    {Cmd::CommentInspected, "commentInspected", "「－」 → 「検査済」 (&I)", K::Switch, {}},
    {Cmd::AutoSaveInspection, "autoSaveInspection", "検査データを自動保存する(&A)", K::Switch, {}},
    {Cmd::About, "about", "バージョン情報 (&A)...", K::Plain, {}},
};
static_assert(std::size(kSpecs) == kCommandCount, "one entry per command");

const char* const kRotationCaptions[] = {"&0°", "&90°", "&180°", "&270°"};

QAction* MakeAction(QWidget* owner, const QString& name, const QString& caption, bool checkable) {
    auto* a = new QAction(caption, owner);
    a->setObjectName(name);
    a->setCheckable(checkable);
    return a;
}

}  // namespace

const CommandSpec& SpecOf(Cmd id) { return kSpecs[static_cast<std::size_t>(id)]; }

Cmd ViewModeCommand(int mode) {
    static constexpr Cmd kModes[] = {Cmd::ViewList, Cmd::ViewGrid, Cmd::ViewFileInfo};
    return kModes[std::clamp(mode, 0, 2)];
}

Cmd CaptionCommand(int mode) {
    static constexpr Cmd kModes[] = {Cmd::TitleFile, Cmd::TitleTitle, Cmd::TitlePlace};
    return kModes[std::clamp(mode, 1, 3) - 1];
}

Cmd ListSizeCommand(int size) {
    static constexpr Cmd kSizes[] = {Cmd::SizeSmall, Cmd::SizeMedium, Cmd::SizeLarge, Cmd::SizeFour};
    return kSizes[std::clamp(size, 1, 4) - 1];
}

Cmd OrderCommand(PhotoOrder order) {
    static constexpr Cmd kOrders[] = {Cmd::OrderClass, Cmd::OrderFile, Cmd::OrderTitle, Cmd::OrderPlace,
                                      Cmd::OrderDate};
    return kOrders[std::clamp(static_cast<int>(order), 1, 5) - 1];
}

CommandTable::CommandTable(QWidget* owner) {
    for (std::size_t i = 0; i < kCommandCount; ++i) {
        const CommandSpec& s = kSpecs[i];
        Q_ASSERT(static_cast<std::size_t>(s.id) == i);
        if (s.kind == CmdKind::Menu) {
            auto* menu = new QMenu(QString::fromUtf8(s.caption), owner);
            menu->menuAction()->setObjectName(QString::fromUtf8(s.name));
            menus_[i] = menu;
            actions_[i] = menu->menuAction();
        } else {
            actions_[i] =
                MakeAction(owner, QString::fromUtf8(s.name), QString::fromUtf8(s.caption), s.kind == CmdKind::Switch);
            if (!s.key.isEmpty()) actions_[i]->setShortcut(s.key);
        }
    }
    for (int q = 0; q < 4; ++q)
        rotation_[static_cast<std::size_t>(q)] =
            MakeAction(owner, QStringLiteral("rotate%1").arg(q * 90), QString::fromUtf8(kRotationCaptions[q]), true);
    for (int step = kBrightnessMin; step <= kBrightnessMax; ++step)
        brightness_[static_cast<std::size_t>(step - kBrightnessMin)] =
            MakeAction(owner, QStringLiteral("gamma%1").arg(step), BrightnessCaption(step), true);
    for (std::size_t k = 0; k < kZoomPercents.size(); ++k)
        zoom_[k] = MakeAction(owner, QStringLiteral("zoom%1").arg(kZoomPercents[k]),
                              QStringLiteral("%1 %").arg(kZoomPercents[k]), true);
}

QAction* CommandTable::Rotation(int quarter) const { return rotation_[static_cast<std::size_t>(quarter & 3)]; }

QAction* CommandTable::Brightness(int step) const {
    step = std::clamp(step, kBrightnessMin, kBrightnessMax);
    return brightness_[static_cast<std::size_t>(step - kBrightnessMin)];
}

QAction* CommandTable::Zoom(int percent) const {
    for (std::size_t k = 0; k < kZoomPercents.size(); ++k)
        if (kZoomPercents[k] == percent) return zoom_[k];
    return nullptr;
}

}  // namespace velview::viewer
