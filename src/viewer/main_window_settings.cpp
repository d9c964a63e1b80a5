// The main window's settings: restored when it is first shown, saved when it closes.
#include <QAction>
#include <QComboBox>
#include <QLayout>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <algorithm>

#include "common/ext_registry.h"
#include "data/inspection_rules.h"
#include "viewer/info_pane.h"
#include "viewer/inspection_panel.h"
#include "viewer/main_window.h"
#include "viewer/photo_list_view.h"
#include "viewer/tree_pane.h"

namespace velview::viewer {

void MainWindow::RestoreSettings() {
    settings_.Load();
    // Sizes never stored come from the font and the cards: the information column shows its
    // labels and a file name whole, the list three rows of 中 cards above the inspection strip.
    if (settings_.infoWidth <= 0) settings_.infoWidth = info_->PreferredWidth();
    if (settings_.listHeight <= 0) {
        // The list and what shares its area: the photo combo's strip and the inspection strip.
        int around = 0;
        for (int i = 0; i < listArea_->layout()->count(); ++i)
            if (QWidget* w = listArea_->layout()->itemAt(i)->widget(); w && w != listStack_)
                around += w->sizeHint().height() + 1;
        settings_.listHeight = list_->HeightForRows(3, 2) + around + 4;
    }
    TExtRegistry store(kMainWindowSection);
    bool placed = false;
    if (settings_.placementSaved) {
        auto p = store.LoadWindowPlacement(kMainWindowSection, true);
        if (p && p->hasBounds) {
            setGeometry(p->left, p->top, std::max(p->width, 640), std::max(p->height, 480));
            if (p->windowState == 2) setWindowState(Qt::WindowMaximized);
            placed = true;
        } else if (p && p->windowState == 2) {
            // Bounds that were never stored leave the state to restore.
            setWindowState(Qt::WindowMaximized);
            placed = true;
        } else if (const QScreen* s = screen()) {
            int l = 0, t = 0;
            TExtRegistry::CentredPosition(s->availableGeometry().width(), s->availableGeometry().height(), width(),
                                          height(), l, t);
            move(l, t);
            placed = true;
        }
    }
    if (!placed) setWindowState(Qt::WindowMaximized);
    columns_->setSizes(
        {settings_.leftWidth, settings_.infoWidth, std::max(645, width() - settings_.leftWidth - settings_.infoWidth)});
    client_->setSizes({std::max(200, client_->height() - settings_.listHeight), settings_.listHeight});
    Action(Cmd::ShowDisplay)->setChecked(settings_.showDisplay);
    const int size = settings_.viewStyle >= 1 && settings_.viewStyle <= 3 ? settings_.viewStyle : 4;
    SetListSize(size);
    Action(CaptionCommand(settings_.viewTitle))->setChecked(true);
    Action(settings_.treeImportOrder ? Cmd::TreeImport : Cmd::TreeClass)->setChecked(true);
    Action(settings_.treeAscending ? Cmd::TreeUp : Cmd::TreeDown)->setChecked(true);
    tree_->SetTreeOrder(settings_.treeImportOrder, settings_.treeAscending);
    Action(OrderCommand(settings_.photoOrder.order))->setChecked(true);
    Action(settings_.photoOrder.ascending ? Cmd::OrderUp : Cmd::OrderDown)->setChecked(true);
    Action(Cmd::SkoGrid)->setChecked(settings_.skoGrid);
    Action(Cmd::ShowMark)->setChecked(settings_.showMark);
    Action(Cmd::Hints)->setChecked(settings_.fileInfoHints);
    list_->SetHints(settings_.fileInfoHints);
    Action(settings_.commentState == InspectionState::Findings ? Cmd::CommentFindings : Cmd::CommentInspected)
        ->setChecked(true);
    inspection_->SetCommentState(settings_.commentState);
    Action(Cmd::AutoSaveInspection)->setChecked(settings_.autoSaveInspection);
    info_->SetMarks(settings_.showMark);
    info_->SetSkoTable(settings_.skoGrid);
    photoCombo_->setMinimumWidth(settings_.fileNameWidth);
}

void MainWindow::SaveSettings() {
    const QList<int> widths = columns_->sizes();
    if (widths.size() == 3) {
        if (widths[0] > 0) settings_.leftWidth = widths[0];
        if (widths[1] > 0) settings_.infoWidth = widths[1];
    }
    const QList<int> heights = client_->sizes();
    if (heights.size() == 2 && heights[1] > 0) settings_.listHeight = heights[1];
    settings_.directory = tree_->Folder().empty() ? settings_.directory : tree_->Folder();
    settings_.Save();
    TExtRegistry store(kMainWindowSection);
    WindowPlacement p;
    p.windowState = isMaximized() ? 2 : (isMinimized() ? 1 : 0);
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    p.hasBounds = true;
    p.boundsAreNormal = normalGeometry().isValid();
    p.left = g.left();
    p.top = g.top();
    p.width = g.width();
    p.height = g.height();
    store.SaveWindowPlacement(kMainWindowSection, p, true);
}

}  // namespace velview::viewer
