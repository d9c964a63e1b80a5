#include "viewer/check_result_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "checks/check_list.h"
#include "checks/delivery_check.h"
#include "checks/findings.h"
#include "data/ei_control.h"
#include "data/pct_checks.h"
#include "viewer/check_result_model.h"
#include "viewer/main_window.h"
#include "viewer/qt_text.h"
#include "viewer/tree_pane.h"

namespace velview::viewer {

namespace {
constexpr const char* kObjectName = "checkResultWindow";
}  // namespace

CheckResultWindow::CheckResultWindow(MainWindow* main) : QDialog(main, Qt::Window), main_(main) {
    setObjectName(QString::fromUtf8(kObjectName));
    setWindowTitle(QStringLiteral("チェック結果"));
    auto* layout = new QVBoxLayout(this);

    // Which rows: the families, then the severity.
    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("分類:"), this));
    families_[0] = new QCheckBox(QStringLiteral("項目値"), this);
    for (int f = 0; f < kFindingFamilyCount; ++f)
        families_[static_cast<std::size_t>(f) + 1] =
            new QCheckBox(QString::fromUtf8(FamilyText(static_cast<FindingFamily>(f))), this);
    for (QCheckBox* box : families_) {
        box->setChecked(true);
        filters->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &CheckResultWindow::ApplyFilter);
    }
    filters->addSpacing(16);
    filters->addWidget(new QLabel(QStringLiteral("重要度:"), this));
    severity_ = new QComboBox(this);
    severity_->addItems({QStringLiteral("すべて"), QStringLiteral("エラーと警告"), QStringLiteral("エラーだけ")});
    filters->addWidget(severity_);
    connect(severity_, &QComboBox::currentIndexChanged, this, &CheckResultWindow::ApplyFilter);
    filters->addStretch(1);
    auto* again = new QPushButton(QStringLiteral("再チェック"), this);
    connect(again, &QPushButton::clicked, this, &CheckResultWindow::Recheck);
    filters->addWidget(again);
    layout->addLayout(filters);

    model_ = new CheckResultModel(this);
    filter_ = new CheckResultFilter(this);
    filter_->setSourceModel(model_);
    filter_->setSortRole(CheckResultModel::kSortRole);
    view_ = new QTreeView(this);
    view_->setModel(filter_);
    view_->setRootIsDecorated(false);
    view_->setUniformRowHeights(true);
    view_->setAlternatingRowColors(true);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSortingEnabled(true);
    view_->sortByColumn(CheckResultModel::ColPhoto, Qt::AscendingOrder);
    const QFontMetrics fm(view_->font());
    const int widths[] = {fm.horizontalAdvance(QStringLiteral("エラー")) + 36,
                          fm.horizontalAdvance(QStringLiteral("00000")) + 16,
                          fm.horizontalAdvance(QStringLiteral("P0000000.JPG")) + 16,
                          fm.horizontalAdvance(QStringLiteral("ファイル")) + 16,
                          fm.horizontalAdvance(QStringLiteral("required")) + 16,
                          fm.horizontalAdvance(QStringLiteral("写真ファイル名")) + 24,
                          fm.horizontalAdvance(QStringLiteral("00000")) + 8};
    for (int c = 0; c < 7; ++c) view_->setColumnWidth(c, widths[c]);
    view_->header()->setStretchLastSection(true);
    layout->addWidget(view_, 1);
    connect(view_, &QTreeView::doubleClicked, this, [this](const QModelIndex& at) {
        const int photo = at.data(CheckResultModel::kPhotoRole).toInt();
        if (photo > 0) GoToPhoto(photo - 1);
    });

    auto* bottom = new QHBoxLayout;
    counts_ = new QLabel(this);
    status_ = new QLabel(this);
    bottom->addWidget(counts_);
    bottom->addStretch(1);
    bottom->addWidget(status_);
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    resize(1000, 520);

    // Other data, or the same data checked against another standard: the rows follow. A
    // standard chosen, edited or switched in the selection dialog is told by the main window
    // even when the tree stays as it was.
    connect(main_->Tree(), &TreePane::SelectionChanged, this, &CheckResultWindow::RecheckIfDataChanged);
    connect(main_, &MainWindow::StandardChanged, this, &CheckResultWindow::RecheckIfDataChanged);
}

CheckResultWindow::~CheckResultWindow() = default;

void CheckResultWindow::RecheckIfDataChanged() {
    if (!isVisible() || checking_) return;
    const TDBExpInp* loaded = main_->Tree()->Loaded() ? DataControl().Format() : nullptr;
    if (loaded != checkedData_ || main_->DataHash() != checkedHash_ || CurrentCheckContext() != checkedContext_)
        Recheck();
}

void CheckResultWindow::Recheck() {
    if (checking_) return;
    checking_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } guard{checking_};
    TEIControl& control = DataControl();
    const TDBExpInp* format = main_->Tree()->Loaded() ? control.Format() : nullptr;
    checkedData_ = format;
    checkedHash_ = main_->DataHash();
    checkedContext_ = CurrentCheckContext();
    status_->clear();
    if (!format) {
        model_->SetRows({});
        ApplyFilter();
        status_->setText(QStringLiteral("データが読み込まれていません"));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DeliveryReport report = CheckDelivery(*format, control.MediumNumber());
    QApplication::restoreOverrideCursor();
    // The files are read with a progress window; it holds the whole program, so the data
    // cannot be replaced while they are read.
    QProgressDialog progress(QStringLiteral("写真ファイルを確認しています..."), QStringLiteral("中止"), 0,
                             std::max(1, format->Photos.Count()), this);
    progress.setWindowTitle(QStringLiteral("チェック結果"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(400);
    FindingOptions options;
    options.progress = [&progress](std::size_t done, std::size_t total) {
        progress.setMaximum(static_cast<int>(std::max<std::size_t>(total, 1)));
        progress.setValue(static_cast<int>(std::min(done, total)));
        QApplication::processEvents();
        return !progress.wasCanceled();
    };
    const FindingsReport findings = CheckFindings(*format, report.files, options);
    progress.close();
    model_->SetRows(CheckListRows(*format, report, findings));
    if (!findings.complete)
        status_->setText(QStringLiteral("中止しました（日付・ファイル・画像は調べていません）"));
    else if (findings.leftOut > 0)
        status_->setText(QStringLiteral("同じ指摘が多すぎるため %1 件を省きました").arg(findings.leftOut));
    ApplyFilter();
}

void CheckResultWindow::ApplyFilter() {
    std::array<bool, 1 + kFindingFamilyCount> shown{};
    for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = families_[i]->isChecked();
    filter_->SetFamilies(shown);
    static const Severity kLevels[] = {Severity::Note, Severity::Warning, Severity::Error};
    filter_->SetSeverity(kLevels[std::clamp(severity_->currentIndex(), 0, 2)]);
    counts_->setText(CountText());
}

QString CheckResultWindow::CountText() const {
    std::array<int, kSeverityCount> n{};
    for (const CheckListRow& r : model_->Rows()) ++n[static_cast<std::size_t>(r.severity)];
    return QStringLiteral("エラー %1 件、警告 %2 件、注記 %3 件（表示 %4 件）")
        .arg(n[0])
        .arg(n[1])
        .arg(n[2])
        .arg(filter_->rowCount());
}

bool CheckResultWindow::GoToPhoto(int photo) {
    const auto position = [this, photo] {
        const std::vector<int>& sequence = main_->PhotoSequence();
        const auto it = std::find(sequence.begin(), sequence.end(), photo);
        return it == sequence.end() ? 0 : static_cast<int>(it - sequence.begin()) + 1;
    };
    status_->clear();
    if (const int p = position()) {
        main_->SelectPosition(p);
        return true;
    }
    // Not listed under the node selected: the node that lists it, once the tree has rebuilt
    // the list (the tree tells the main window when its event loop is idle).
    if (!main_->Tree()->SelectPhoto(photo)) {
        status_->setText(
            QStringLiteral("写真 %1 は絞り込みで一覧にありません（「解除」で表示されます）").arg(photo + 1));
        return false;
    }
    QTimer::singleShot(0, this, [this, position] {
        if (const int p = position()) main_->SelectPosition(p);
    });
    return true;
}

void ShowCheckResults(MainWindow* main) {
    auto* window = main->findChild<CheckResultWindow*>(QString::fromUtf8(kObjectName), Qt::FindDirectChildrenOnly);
    if (!window) window = new CheckResultWindow(main);
    window->show();
    window->raise();
    window->activateWindow();
    window->Recheck();
}

}  // namespace velview::viewer
