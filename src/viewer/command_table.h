// The commands of the main window as data: one entry per command with its object name,
// caption, key and whether it is a switch. Menus, the toolbar and the context menus share the
// same actions, reached by the typed names below, so a misspelt name cannot compile.
#pragma once

#include <QKeySequence>
#include <QString>
#include <array>
#include <cstddef>

#include "browse/photo_order.h"

class QAction;
class QMenu;
class QWidget;

namespace velview::viewer {

enum class Cmd {
    // ファイル
    Folder,
    Reload,
    PrintMenu,
    PrintList,
    PrintHistory,
    PrintFileInfo,
    HistoryImport,
    HistoryExport,
    FileInfoExport,
    TakeoverMenu,
    TakeoverImport,
    TakeoverExport,
    Exit,
    // 編集
    Copy,
    // 表示
    PhotoXml,
    ConstructionXml,
    ShowTree,
    ShowInfo,
    ShowDisplay,
    ViewModeMenu,
    ViewList,
    ViewGrid,
    ViewFileInfo,
    ViewCycle,
    Confirm,
    Compare,
    CheckResults,
    Prior,
    Next,
    ReferenceMenu,
    RotateMenu,
    BrightnessMenu,
    ZoomMenu,
    ZoomFit,
    // 設定
    TitleFile,
    TitleTitle,
    TitlePlace,
    SizeSmall,
    SizeMedium,
    SizeLarge,
    SizeFour,
    Hints,
    TreeImport,
    TreeClass,
    TreeUp,
    TreeDown,
    OrderClass,
    OrderFile,
    OrderTitle,
    OrderPlace,
    OrderDate,
    OrderUp,
    OrderDown,
    SkoGrid,
    Standard,
    ShowMark,
    GridColumns,
    TreeItems,
    CommentFindings,
    CommentInspected,
    AutoSaveInspection,
    // ヘルプ
    About,
    Count_
};

constexpr std::size_t kCommandCount = static_cast<std::size_t>(Cmd::Count_);

enum class CmdKind { Plain, Switch, Menu };

struct CommandSpec {
    Cmd id;
    const char* name;     // the action's object name (tests and the desktop's tools find it by it)
    const char* caption;  // menu text with its accelerator
    CmdKind kind;
    QKeySequence key;
};

// The entry of a command.
const CommandSpec& SpecOf(Cmd id);

// The switch of a setting held as a number: view modes 0-2, caption modes 1-3, list sizes 1-4.
Cmd ViewModeCommand(int mode);
Cmd CaptionCommand(int mode);
Cmd ListSizeCommand(int size);
Cmd OrderCommand(PhotoOrder order);

// The steps of the parametric menus, in menu order.
inline constexpr std::array<int, 6> kZoomPercents = {25, 50, 100, 200, 400, 800};
inline constexpr int kBrightnessMin = -5, kBrightnessMax = 3;

// The actions of one window, made from the table. Every command exists for the window's
// whole life (a sub-menu command as its menu); the menus only show them.
class CommandTable {
public:
    explicit CommandTable(QWidget* owner);

    QAction* operator[](Cmd id) const { return actions_[static_cast<std::size_t>(id)]; }
    // Rotation by quarter turns 0-3, brightness steps -5…3, zoom steps of kZoomPercents.
    QAction* Rotation(int quarter) const;
    QAction* Brightness(int step) const;
    QAction* Zoom(int percent) const;
    // The sub-menu of a command of kind Menu, null for the others.
    QMenu* Menu(Cmd id) const { return menus_[static_cast<std::size_t>(id)]; }

private:
    std::array<QAction*, kCommandCount> actions_{};
    std::array<QMenu*, kCommandCount> menus_{};
    std::array<QAction*, 4> rotation_{};
    std::array<QAction*, kBrightnessMax - kBrightnessMin + 1> brightness_{};
    std::array<QAction*, kZoomPercents.size()> zoom_{};
};

}  // namespace velview::viewer
