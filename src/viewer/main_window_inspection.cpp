// The exchange commands of the main window and the inspection data kept beside the user's
// settings.
#include <QStatusBar>
#include <QTimer>

#include "browse/viewer_rules.h"
#include "data/db_exp_inp.h"
#include "data/ei_control.h"
#include "exchange/inspection_store.h"
#include "viewer/info_grid.h"
#include "viewer/inspection_commands.h"
#include "viewer/inspection_panel.h"
#include "viewer/main_window.h"
#include "viewer/photo_list_view.h"
#include "viewer/qt_text.h"
#include "viewer/tree_pane.h"

namespace velview::viewer {

namespace {
// Typing is written to the kept data this long after the last change.
constexpr int kSaveDelayMs = 1000;

}  // namespace

void MainWindow::InspectionChanged(int photo) {
    if (photo >= 0) {
        list_->Model()->PhotoChanged(photo);
        grid_->Model()->PhotoChanged(photo);
    } else {
        RepaintLists();
        // Changed by a command, not by the panel: it reads its photo again.
        inspection_->Refresh();
    }
    if (!settings_.autoSaveInspection) return;
    if (!saveTimer_) {
        saveTimer_ = new QTimer(this);
        saveTimer_->setSingleShot(true);
        saveTimer_->setInterval(kSaveDelayMs);
        connect(saveTimer_, &QTimer::timeout, this, [this] { SaveInspectionData(); });
    }
    saveTimer_->start();
}

// --- the kept inspection data ----------------------------------------------------------------

bool MainWindow::SaveInspectionData() {
    if (saveTimer_) saveTimer_->stop();
    if (!settings_.autoSaveInspection) return false;
    const TDBExpInp* f = Data();
    if (!f) return !InspectionDataPresent(TPctStateList::Instance());
    if (storeKey_.empty()) return false;
    const std::string text = InspectionStoreText(*f, TPctStateList::Instance());
    if (text == storedText_) return true;
    const StoreResult r = SaveInspectionStore(storeKey_, text);
    if (!r.Ok()) {
        statusBar()->showMessage(QStringLiteral("検査データを保存できません: ") + Q(r.message), 15000);
        return false;
    }
    storedText_ = text;
    return true;
}

void MainWindow::RestoreInspectionData() {
    if (saveTimer_) saveTimer_->stop();
    storeKey_ = Data() ? InspectionStoreKey(DataFileOf(tree_->Folder())) : std::string();
    storedText_.clear();
    if (!settings_.autoSaveInspection || !Data()) return;
    const StoreResult r = RestoreInspectionStore(storeKey_, *Data(), TPctStateList::Instance());
    storedText_ = InspectionStoreText(*Data(), TPctStateList::Instance());
    if (!r.Ok() && r.code != StoreStatus::NoKey) {
        statusBar()->showMessage(QStringLiteral("保存された検査データを読み込めません: ") + Q(r.message), 15000);
        return;
    }
    if (r.photos > 0) {
        InspectionChanged(-1);
        statusBar()->showMessage(QStringLiteral("前回の検査データを復元しました（%1 枚）").arg(r.photos), 15000);
    }
}

bool MainWindow::ConfirmLeavingData(const char* lead, const char* question) {
    // With the data kept beside the settings, leaving them loses nothing.
    if (settings_.autoSaveInspection && SaveInspectionData()) return true;
    return ConfirmInspectionLoss(lead, question);
}

// --- exchange ----------------------------------------------------------------------------------

void MainWindow::ExportInspectionFile(ExchangeKind kind) {
    if (!Data()) return;
    ExchangeHost host;
    host.window = this;
    host.control = &control_;
    host.deliveryFolder = tree_->Folder();
    const std::vector<int> photos = kind == ExchangeKind::History ? tree_->FilteredPhotos() : sequence_;
    ExportInspection(host, kind, photos);
}

void MainWindow::ImportInspectionFile(ExchangeKind kind) {
    if (!Data()) return;
    ExchangeHost host;
    host.window = this;
    host.control = &control_;
    host.deliveryFolder = tree_->Folder();
    host.confirmLoss = [this](const std::string& lead, const std::string& question) {
        return ConfirmInspectionLoss(lead.c_str(), question.c_str());
    };
    const int rows = ImportInspection(host, kind);
    if (rows > 0) {
        InspectionChanged(-1);
        if (kind == ExchangeKind::History)
            statusBar()->showMessage(QStringLiteral("検査履歴を %1 件取り込みました。").arg(rows), 15000);
    }
}

}  // namespace velview::viewer
