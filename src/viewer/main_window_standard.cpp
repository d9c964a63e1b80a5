// The standard in use: the selection dialog, and every pane following a new standard without
// the delivery being read again.
#include "data/db_exp_inp.h"
#include "data/ei_control.h"
#include "data/pct_checks.h"
#include "data/photo_xml_reader.h"
#include "ent/current_standard.h"
#include "ent/program_runtime.h"
#include "viewer/dialog_runner.h"
#include "viewer/info_grid.h"
#include "viewer/info_pane.h"
#include "viewer/main_window.h"
#include "viewer/photo_list_view.h"
#include "viewer/qt_text.h"
#include "viewer/standard_select_dialog.h"
#include "viewer/tree_pane.h"

namespace velview::viewer {

void MainWindow::SelectStandard() {
    TEntTypeList list = runtime_.StandardList();
    std::optional<DeliveryKind> loaded;
    if (const auto* xml = dynamic_cast<const TDBExpInpXML*>(Data()))
        loaded = DeliveryKind{xml->DtdVersion, xml->DtdVariant, xml->HasPhoto04Dtd};
    StandardSelectDialog dialog(list, loaded, StandardFixedByFile(), this);
    RunModal(dialog);
    // The list is stored whatever the answer: new, copied, imported, edited and deleted
    // standards stay as the dialog left them.
    if (const auto stored = SaveUserStandards(list); !stored.Ok()) {
        Warning(this, stored.message);
    } else {
        for (const auto& [before, after] : dialog.Renamed()) RenameStandardReferences(before, after);
    }
    if (dialog.Chosen()) RecordStandardChoice(CurrentStandard(), loaded);
    if (dialog.Changed()) FollowStandard();
}

void MainWindow::FollowStandard() {
    // Cached check results, the check context and the relation-check switch are read anew.
    InvalidateCheckContext();
    tree_->ApplyStandardType();
    const int shown =
        position_ >= 1 && position_ <= static_cast<int>(sequence_.size()) ? sequence_[std::size_t(position_ - 1)] : -1;
    // Filter conditions that test the records (情報エラー, 代表写真 …) give other photos now.
    keepPhoto_ = shown;
    const bool refiltered = tree_->RefilterForStandard();
    keepPhoto_ = -1;
    if (!refiltered) {
        info_->Refresh();
        grid_->Rebuild(Data() ? &Data()->Photos : nullptr, sequence_, settings_.showMark);
        grid_->SelectPosition(position_);
        RepaintLists();
    }
    UpdateTitle();
    UpdateStatusBar();
    UpdateCommandStates();
    emit StandardChanged();
}

}  // namespace velview::viewer
