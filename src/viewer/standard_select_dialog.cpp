/*
 * Shows the caller's standard list through a filtering view object (`view_`) whose rows map back
 * to list entries by `EntryAt`, and runs every list command on the entry of the selected row. The
 * filter controls feed `FilterFromControls`, then `SetFilter`, which refilters the view, echoes
 * the filter back into the controls (`ShowFilter`) and rebuilds the guidance, the grid and the
 * selection (`Refill`). `UpdateCommands` ends each rebuild and enables the commands. Commands
 * change `list_` through library calls and then re-show it, switching to the user group after an
 * addition. `done` makes a chosen entry current, saves its filter and stores the relation-check
 * switch and the window placement.
 */
#include "viewer/standard_select_dialog.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <filesystem>

#include "common/ext_registry.h"
#include "ent/code_sets.h"
#include "ent/standard_file.h"
#include "ent/user_standards.h"
#include "viewer/dialog_runner.h"
#include "viewer/qt_text.h"
#include "viewer/standard_dialog.h"
#include "viewer/window_placement.h"

namespace velview::viewer {
namespace {

// Used both as the dialog's object name and as the settings section for the relation switch, the
// remembered folders and the placement.
constexpr const char* kSection = "frmSelEntType";
// Background of the rows the view marks as national; the guidance swatch shows the same colour so
// the text can refer to it.
const QColor kNationalRow(204, 232, 255);  // the national standards in a prefecture's view
const QColor kInUseText(200, 0, 0);

QString FolderOf(const QString& file) { return QFileInfo(file).absolutePath(); }

}  // namespace

StandardSelectDialog::StandardSelectDialog(TEntTypeList& list, std::optional<DeliveryKind> loaded, bool fixedByFile,
                                           QWidget* parent)
    : QDialog(parent), list_(list), loaded_(loaded), fixedByFile_(fixedByFile), view_(list) {
    setObjectName(QString::fromUtf8(kSection));
    setWindowTitle(QStringLiteral("適用基準（案）選択"));
    // The switch is stored inverted: 0 means on, so with nothing stored the relation check starts
    // on.
    relationOn_ = TExtRegistry(kSection).ReadInteger("ChkKSS", 0) == 0;
    BuildControls();
    view_.FilterShowing(LoadStandardFilter(CurrentStandard(), fixedByFile_), CurrentStandard());
    ShowFilter();
    // Passing the list index of the standard in use makes `Refill` select its row when the filter
    // shows it.
    Refill(list_.IndexOfId(CurrentStandard().id));
    // The default size applies only when no placement was saved.
    if (!RestorePlacement(this, kSection)) resize(720, 520);
}

StandardSelectDialog::~StandardSelectDialog() = default;

void StandardSelectDialog::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QMenuBar(this);
    layout->setMenuBar(bar);
    // Each action gets an object name, which is what `Command()` looks up.
    const auto action = [&](const char* name, const QString& text, auto slot) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromUtf8(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    choose_ = action("actChoose", QStringLiteral("決定"), &StandardSelectDialog::Choose);
    view_or_edit_ = action("actView", QStringLiteral("確認"), &StandardSelectDialog::ViewOrEdit);
    new_ = action("actNew", QStringLiteral("新規作成 (&N)..."), &StandardSelectDialog::NewStandard);
    new_->setIconText(QStringLiteral("新規"));
    copy_ = action("actCopy", QStringLiteral("複写"), &StandardSelectDialog::CopySelected);
    delete_ = action("actDelete", QStringLiteral("削除"), &StandardSelectDialog::DeleteSelected);
    save_ = action("actSave", QStringLiteral("保存 (&S)..."), &StandardSelectDialog::SaveSelected);
    import_ = action("actImport", QStringLiteral("取り込み (&T)..."), &StandardSelectDialog::ImportFile);
    register_ = action("actRegister", QStringLiteral("使用中の適用基準（案）を登録 (&A)"),
                       &StandardSelectDialog::RegisterInUse);
    // Closing goes through `reject`, so `done` still runs and stores the relation switch and the
    // placement.
    QAction* close = action("actClose", QStringLiteral("閉じる"), &StandardSelectDialog::reject);

    QMenu* file = bar->addMenu(QStringLiteral("ファイル(&F)"));
    file->addAction(new_);
    file->addAction(save_);
    file->addAction(import_);
    file->addAction(register_);
    file->addSeparator();
    file->addAction(close);
    QMenu* settings = bar->addMenu(QStringLiteral("設定(&S)"));
    relation_ = settings->addAction(QStringLiteral("「大分類」「工種」「種別」「細別」の関連チェックを行う (&C)"));
    relation_->setObjectName(QStringLiteral("actRelation"));
    relation_->setCheckable(true);
    relation_->setChecked(relationOn_);
    // The toggle only updates the member; the setting is written in `done`, compared with the
    // stored value.
    connect(relation_, &QAction::toggled, this, [this](bool on) { relationOn_ = on; });
    // The relation check exists for the expressway standards only.
    settings->menuAction()->setObjectName(QStringLiteral("mnuSettings"));
    // Decided once, from the standard in use when the dialog opens.
    settings->menuAction()->setVisible(IsExpresswayCode(CurrentStandard().code));

    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* a : {choose_, view_or_edit_, new_, copy_, delete_}) tools->addAction(a);
    tools->addSeparator();
    tools->addAction(close);
    layout->addWidget(tools);

    auto* body = new QHBoxLayout;
    auto* groupBox = new QGroupBox(QStringLiteral("発注機関"), this);
    auto* groupLayout = new QVBoxLayout(groupBox);
    auto* radios = new QButtonGroup(this);
    // A radio's button id equals its group index; group 2 also gets the district and field
    // choosers indented under it.
    for (int g = 0; g < kGroupCount; ++g) {
        auto* r = new QRadioButton(Q(kGroupNames[g]), groupBox);
        r->setObjectName(QStringLiteral("rbGroup%1").arg(g));
        groups_[static_cast<std::size_t>(g)] = r;
        radios->addButton(r, g);
        groupLayout->addWidget(r);
        if (g == 2) {
            auto* where = new QGridLayout;
            districtLabel_ = new QLabel(QStringLiteral("地区："), groupBox);
            district_ = new QComboBox(groupBox);
            for (const char* d : kDistrictNames) district_->addItem(Q(d));
            fieldLabel_ = new QLabel(QStringLiteral("工事分野："), groupBox);
            field_ = new QComboBox(groupBox);
            for (const char* f : kFieldNames) field_->addItem(Q(f));
            where->addWidget(districtLabel_, 0, 0);
            where->addWidget(district_, 0, 1);
            where->addWidget(fieldLabel_, 1, 0);
            where->addWidget(field_, 1, 1);
            where->setContentsMargins(20, 0, 0, 0);
            groupLayout->addLayout(where);
        }
    }
    // Standards outside electronic delivery are not offered in the viewer.
    groups_[kOutsideDeliveryGroup]->hide();
    groupLayout->addStretch(1);
    newest_ = new QCheckBox(QStringLiteral("最新の適用基準（案）のみ表示する"), groupBox);
    groupLayout->addWidget(newest_);
    body->addWidget(groupBox);
    // Each of the four controls rebuilds the whole filter from all controls, not just from the one
    // that changed.
    connect(radios, &QButtonGroup::idClicked, this, [this] { FilterFromControls(); });
    connect(district_, &QComboBox::activated, this, [this] { FilterFromControls(); });
    connect(field_, &QComboBox::activated, this, [this] { FilterFromControls(); });
    connect(newest_, &QCheckBox::toggled, this, [this] { FilterFromControls(); });

    auto* right = new QVBoxLayout;
    auto* guide = new QHBoxLayout;
    guidance_ = new QLabel(this);
    guidance_->setObjectName(QStringLiteral("lblGuidance"));
    // Full-width spaces give the label its width; the colour comes from the stylesheet.
    swatch_ = new QLabel(QStringLiteral("　　　　"), this);
    swatch_->setAutoFillBackground(true);
    swatch_->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid #8090a0;").arg(kNationalRow.name()));
    guidanceTail_ = new QLabel(this);
    guide->addWidget(guidance_);
    guide->addWidget(swatch_);
    guide->addWidget(guidanceTail_);
    guide->addStretch(1);
    right->addLayout(guide);
    grid_ = new QTableWidget(0, 3, this);
    grid_->setObjectName(QStringLiteral("grdEntType"));
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("NO."), QStringLiteral("適 用 基 準 （案）"), QStringLiteral("改 定 日 付")});
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 8);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    right->addWidget(grid_, 1);
    body->addLayout(right, 1);
    layout->addLayout(body, 1);
    connect(grid_, &QTableWidget::itemSelectionChanged, this, [this] { UpdateCommands(); });
    // Only a double-click in the name column chooses.
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        if (column == 1) Choose();
    });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral(" 現在の適用基準（案）"), this));
    inUse_ = new QLabel(this);
    inUse_->setObjectName(QStringLiteral("lblInUse"));
    inUse_->setFrameShape(QFrame::StyledPanel);
    // Also refreshed at the end of `Refill`, since an edit can rename the standard in use.
    inUse_->setText(Q(CurrentStandard().name));
    bottom->addWidget(inUse_, 1);
    layout->addLayout(bottom);
}

void StandardSelectDialog::ShowFilter() {
    const StandardFilter& f = view_.CurrentFilter();
    // While set, the signals raised by setting the controls here (`newest_` emits `toggled` when
    // set from code) return at once in `FilterFromControls` instead of refiltering.
    filling_ = true;
    for (int g = 0; g < kGroupCount; ++g) groups_[static_cast<std::size_t>(g)]->setChecked(g == f.group);
    const bool prefectures = f.group == 2;
    // Outside group 2 both choosers are cleared to -1; the field shows only once a district is
    // set, e.g. group 2 with district -1 gives field -1, disabled.
    district_->setCurrentIndex(prefectures ? f.district : -1);
    field_->setCurrentIndex(prefectures && f.district >= 0 ? f.field : -1);
    districtLabel_->setEnabled(prefectures);
    district_->setEnabled(prefectures);
    fieldLabel_->setEnabled(prefectures && f.district >= 0);
    field_->setEnabled(prefectures && f.district >= 0);
    newest_->setChecked(f.newestOnly);
    // The newest-only box is disabled for the user and outside-delivery groups but keeps its
    // checked state.
    newest_->setEnabled(f.group != kUserGroup && f.group != kOutsideDeliveryGroup);
    filling_ = false;
}

void StandardSelectDialog::FilterFromControls() {
    if (filling_) return;
    StandardFilter f;
    // The last checked radio wins; with none checked `f.group` keeps the default of
    // `StandardFilter`.
    for (int g = 0; g < kGroupCount; ++g)
        if (groups_[static_cast<std::size_t>(g)]->isChecked()) f.group = g;
    // District and field are read only for group 2; other groups keep the defaults.
    if (f.group == 2) {
        f.district = district_->currentIndex();
        f.field = f.district >= 0 ? field_->currentIndex() : -1;
    }
    f.newestOnly = newest_->isChecked();
    SetFilter(f);
}

void StandardSelectDialog::SetFilter(const StandardFilter& filter) {
    // The list index, not the row, is kept because rows change under the new filter; `Refill`
    // reselects it if it is still shown.
    const int keep = SelectedEntry();
    view_.Filter(filter);
    ShowFilter();
    Refill(keep);
}

void StandardSelectDialog::Refill(int selectEntry) {
    // The first guidance line goes before the swatch, the rest are joined after it.
    const StandardGuidance g = GuidanceFor(view_.CurrentFilter(), view_.Count() == 0);
    guidance_->setText(g.lines.empty() ? QString() : Q(g.lines[0]));
    QString tail;
    for (std::size_t i = 1; i < g.lines.size(); ++i) tail += Q(g.lines[i]);
    // Two lines without a swatch stand one above the other.
    if (!g.swatch && !tail.isEmpty()) {
        guidance_->setText(guidance_->text() + QStringLiteral("\n") + tail);
        tail.clear();
    }
    guidanceTail_->setText(tail);
    swatch_->setVisible(g.swatch);
    guidanceTail_->setVisible(!tail.isEmpty());

    // -1 when the current filter does not show the standard in use.
    inUseRow_ = view_.RowOfId(CurrentStandard().id);
    // Blocking keeps `itemSelectionChanged` from running `UpdateCommands` on a half-built grid; it
    // is called explicitly at the end.
    const QSignalBlocker quiet(grid_);
    grid_->clearContents();
    // An empty view gets one placeholder row; `SelectedEntry` returns -1 whenever the count is 0,
    // so this row never stands for an entry.
    if (view_.Count() == 0) {
        grid_->setRowCount(1);
        grid_->setItem(0, 0, new QTableWidgetItem(QStringLiteral("1")));
        grid_->setItem(0, 1, new QTableWidgetItem(Q(kNoEntriesRow)));
        grid_->setItem(0, 2, new QTableWidgetItem(QString()));
    } else {
        grid_->setRowCount(view_.Count());
        for (int r = 0; r < view_.Count(); ++r) {
            const TEntType& e = list_.At(view_.EntryAt(r));
            const StandardRowText t = RowText(e, r, r == inUseRow_);
            const QString texts[3] = {Q(t.number), Q(t.base), Q(t.edition)};
            for (int c = 0; c < 3; ++c) {
                auto* item = new QTableWidgetItem(texts[c]);
                if (c == 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                if (view_.IsNationalRow(r)) item->setBackground(kNationalRow);
                if (r == inUseRow_) item->setForeground(kInUseText);
                // A definition newer than this program is shown but cannot be used.
                if (IsNewerDefinition(e)) item->setForeground(QColor(140, 140, 140));
                grid_->setItem(r, c, item);
            }
        }
    }
    grid_->resizeColumnToContents(0);
    grid_->resizeColumnToContents(2);
    // The first row is the default, the row of `selectEntry` wins when shown, and the in-use row
    // is used only when the row is still negative.
    int row = view_.Count() == 0 ? -1 : 0;
    if (selectEntry >= 0)
        for (int r = 0; r < view_.Count(); ++r)
            if (view_.EntryAt(r) == selectEntry) row = r;
    if (row < 0 && inUseRow_ >= 0) row = inUseRow_;
    SelectRow(row);
    inUse_->setText(Q(CurrentStandard().name));
    UpdateCommands();
}

void StandardSelectDialog::SelectRow(int row) {
    // Covers -1 as well as a row past the end, including the placeholder of an empty view.
    if (row < 0 || row >= view_.Count()) {
        grid_->clearSelection();
    } else {
        // The current cell is put in the name column, the one a double-click chooses from.
        grid_->setCurrentCell(row, 1);
        grid_->selectRow(row);
        grid_->scrollToItem(grid_->item(row, 1));
    }
    UpdateCommands();
}

int StandardSelectDialog::SelectedEntry() const {
    if (view_.Count() == 0) return -1;
    const QList<QTableWidgetSelectionRange> ranges = grid_->selectedRanges();
    // Selection is single and by rows, so the top row of the first range is the selected row.
    return ranges.isEmpty() ? -1 : view_.EntryAt(ranges.first().topRow());
}

bool StandardSelectDialog::InList() const { return list_.IndexOfId(CurrentStandard().id) >= 0; }

void StandardSelectDialog::UpdateCommands() {
    const int entry = SelectedEntry();
    const bool any = entry >= 0;
    const bool usable = any && !IsNewerDefinition(list_.At(entry));
    choose_->setEnabled(usable);
    view_or_edit_->setEnabled(usable);
    // Copy stays enabled on an empty view so that `CopySelected` can tell the user to pick a base
    // first.
    copy_->setEnabled(usable || view_.Count() == 0);
    save_->setEnabled(usable);
    // Whether an entry may be deleted is decided by the library, given the standard in use.
    delete_->setEnabled(CanDeleteStandard(list_, entry, CurrentStandard()));
    new_->setEnabled(true);
    // The label follows the same test that makes `StandardDialog` editable.
    view_or_edit_->setText(any && list_.At(entry).IsUserGroup() ? QStringLiteral("編集 (&E)...")
                                                                : QStringLiteral("確認"));
    // Registering is offered only while the standard in use has no entry in the list.
    register_->setVisible(!InList());
}

QString StandardSelectDialog::GuidanceText() const {
    QString t = guidance_->text();
    // The tail is appended without a separator.
    if (guidanceTail_->isVisible() || !guidanceTail_->text().isEmpty()) t += guidanceTail_->text();
    return t;
}

QString StandardSelectDialog::InUseText() const { return inUse_->text(); }

QAction* StandardSelectDialog::Command(const char* objectName) const {
    return findChild<QAction*>(QString::fromUtf8(objectName));
}

// --- commands -------------------------------------------------------------------------------

void StandardSelectDialog::Choose() {
    // Steps in order: a usable entry, consent to drop a standard in use that the list lacks, no
    // refusal for the loaded data, then the final confirmation.
    const int entry = SelectedEntry();
    if (entry < 0 || IsNewerDefinition(list_.At(entry))) return;
    if (!InList() && !AskYesNo(this, kDiscardStandardInUseQuestion)) return;
    if (const auto refusal = RefusalForLoadedData(list_.At(entry), loaded_)) {
        Warning(this, *refusal);
        return;
    }
    if (!AskYesNo(this, ChoiceQuestion(list_.At(entry)), true)) return;
    chosen_ = true;
    // The copy is made current when the dialog closes (done), with the filter it was chosen in.
    chosenEntry_ = entry;
    accept();
}

bool StandardSelectDialog::EditEntry(int entry) {
    // Only user-group standards are edited; a read-only dialog returns false even when closed with
    // OK.
    const bool editable = list_.At(entry).IsUserGroup();
    StandardDialog dialog(list_.At(entry), editable, this);
    if (RunModal(dialog) != QDialog::Accepted || !editable) return false;
    TEntType& e = list_.At(entry);
    // The id is taken before the edit because joining name and edition can change it; the old and
    // new ids are recorded in `renamed_`.
    const std::string oldId = e.id;
    const bool wasInUse = oldId == CurrentStandard().id;
    ApplyStandardEdit(e, dialog.Edited());
    if (e.id != oldId) renamed_.emplace_back(oldId, e.id);
    if (wasInUse) {
        // The standard in use follows its edit at once; the main window shows it afterwards.
        SetCurrentStandard(e);
        inUseEdited_ = true;
    }
    return true;
}

void StandardSelectDialog::ViewOrEdit() {
    const int entry = SelectedEntry();
    if (entry < 0 || IsNewerDefinition(list_.At(entry))) return;
    if (EditEntry(entry)) Refill(entry);
}

void StandardSelectDialog::NewStandard() {
    const int entry = SelectedEntry();
    // A base must be selected, also for the template path.
    if (view_.Count() == 0 || entry < 0) {
        Information(this, kChooseABaseFirst);
        return;
    }
    // An empty message means the list has room.
    if (const std::string full = ListFullMessage(list_); !full.empty()) {
        Information(this, full);
        return;
    }
    // Offers the two templates plus cancel, preselecting the template chosen last (kept under
    // `frmSelDTDVer`); cancelling returns a `NoSuchEntry` status as a marker.
    const auto fromTemplate = [this]() -> StandardEdit {
        TExtRegistry remembered("frmSelDTDVer");
        const bool last5 = remembered.ReadBool("DTDVer5", true);
        const int t =
            AskChoice(this, "元となる適用基準（案）を選択してください。",
                      {"国土交通省 [平成18年1月版]", "国土交通省 [平成20年5月版]", "ｷｬﾝｾﾙ"}, last5 ? 1 : 0, 2);
        if (t < 0) {
            StandardEdit none;
            none.code = StandardEditStatus::NoSuchEntry;
            return none;
        }
        remembered.WriteBool("DTDVer5", t == 1);
        return NewStandardFromTemplate(list_, t == 1);
    };
    StandardEdit made;
    // An entry with a newer definition cannot serve as a base, so only the templates are offered.
    if (!IsNewerDefinition(list_.At(entry))) {
        const int a = AskChoice(this, " '" + list_.At(entry).name + "' を元に作成しますか?",
                                {"はい(&Y)", "いいえ(&N)", "キャンセル"}, 0, 2);
        if (a < 0) return;
        // Yes copies the selected entry; no falls back to the templates.
        made = a == 0 ? NewStandardFrom(list_, entry) : fromTemplate();
    } else {
        made = fromTemplate();
    }
    if (made.code == StandardEditStatus::NoSuchEntry) return;  // the template was not chosen
    if (!made.Ok()) {
        Warning(this, made.message);
        return;
    }
    // The new standard exists only once its dialog is confirmed.
    StandardDialog dialog(list_.At(made.index), true, this);
    if (RunModal(dialog) != QDialog::Accepted) {
        list_.Delete(made.index);
        Refill(entry);
        return;
    }
    // `ShowAdded` switches to the user group, where the new entry is.
    ApplyStandardEdit(list_.At(made.index), dialog.Edited());
    ShowAdded(made.index);
}

void StandardSelectDialog::CopySelected() {
    const int entry = SelectedEntry();
    if (view_.Count() == 0 || entry < 0) {
        Information(this, kChooseABaseFirst);
        return;
    }
    const StandardEdit made = CopyStandard(list_, entry);
    if (!made.Ok()) {
        Warning(this, made.message);
        return;
    }
    ShowAdded(made.index);
}

void StandardSelectDialog::DeleteSelected() {
    const int entry = SelectedEntry();
    if (!CanDeleteStandard(list_, entry, CurrentStandard())) return;
    if (!AskYesNo(this, DeleteQuestion(list_.At(entry)))) return;
    // The row is found before deleting, so the selection can stay at the same position.
    int row = -1;
    for (int r = 0; r < view_.Count(); ++r)
        if (view_.EntryAt(r) == entry) row = r;
    const StandardEdit gone = DeleteStandard(list_, entry, CurrentStandard());
    if (!gone.Ok()) {
        Warning(this, gone.message);
        return;
    }
    // Refiltering with the same filter rebuilds the rows, since list indices have shifted.
    view_.Filter(view_.CurrentFilter());
    // E.g. deleting row 3 of 4 leaves 3 rows; min(3, 2) selects the new last row.
    Refill(view_.EntryAt(std::min(row, view_.Count() - 1)));
}

void StandardSelectDialog::SaveSelected() {
    const int entry = SelectedEntry();
    if (entry < 0 || IsNewerDefinition(list_.At(entry))) return;
    // The last save folder is remembered, the home folder by default.
    const QString folder = Q(TExtRegistry(kSection).ReadString("SaveEnt_Dir", S(QDir::homePath())));
    QString file = ChooseFileToSave(this, QStringLiteral("適用基準（案）ファイルの保存"),
                                    QDir(folder).filePath(Q(ProposedStandardFileName(list_.At(entry)))),
                                    QStringLiteral("適用基準（案）ファイル (*.tin);;テキスト形式 (*.ini)"));
    if (file.isEmpty()) return;
    // A name without a suffix gets `.tin`; a name ending in `.ini` is kept as typed.
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".tin");
    SaveSelectedTo(file);
}

// Saves the selected entry; the folder is remembered only after a successful export.
bool StandardSelectDialog::SaveSelectedTo(const QString& file) {
    const int entry = SelectedEntry();
    if (entry < 0) return false;
    const auto r = ExportStandard(list_.At(entry), S(file));
    if (!r.Ok()) {
        Warning(this, r.message);
        return false;
    }
    TExtRegistry(kSection).WriteString("SaveEnt_Dir", S(FolderOf(file)));
    return true;
}

void StandardSelectDialog::ImportFile() {
    const QString folder = Q(TExtRegistry(kSection).ReadString("OpenEnt_Dir", S(QDir::homePath())));
    const QString file =
        ChooseFileToOpen(this, QStringLiteral("適用基準（案）ファイルの取り込み"), folder,
                         QStringLiteral("適用基準（案）ファイル (*.tin *.TIN *.ini *.INI);;すべてのファイル (*)"));
    if (!file.isEmpty()) ImportFrom(file);
}

void StandardSelectDialog::ImportFrom(const QString& file) {
    const StandardFileResult read = ReadStandardFile(S(file));
    if (!read.Ok()) {
        Warning(this, read.message);
        return;
    }
    // The folder is remembered only once the file has been read.
    TExtRegistry(kSection).WriteString("OpenEnt_Dir", S(FolderOf(file)));
    StandardEdit made;
    // Same content asks whether to add anyway; a clash with a user standard offers adding or
    // overwriting, and overwriting is given the standard in use; new ones and clashes with
    // built-in standards are added without a question.
    switch (ClassifyImport(list_, read.standard)) {
        case ImportMatch::SameContent:
            if (!AskYesNo(this, kSameContentQuestion)) return;
            made = AddImportedStandard(list_, read.standard);
            break;
        case ImportMatch::ConflictsWithUser: {
            const int how = AskChoice(this, std::string(kImportConflictText[0]) + "\r" + kImportConflictText[1],
                                      {"追加(&A)", "上書き(&S)", "ｷｬﾝｾﾙ"}, 0, 2);
            if (how < 0) return;
            made = how == 0 ? AddImportedStandard(list_, read.standard)
                            : OverwriteWithImported(list_, read.standard, CurrentStandard());
            break;
        }
        case ImportMatch::New:
        case ImportMatch::ConflictsWithBuiltIn:
            made = AddImportedStandard(list_, read.standard);
            break;
    }
    if (!made.Ok()) {
        Warning(this, made.message);
        return;
    }
    ShowAdded(made.index);
}

void StandardSelectDialog::RegisterInUse() {
    if (InList()) return;
    const StandardEdit made = RegisterStandardInUse(list_, CurrentStandard());
    if (!made.Ok()) {
        Warning(this, made.message);
        return;
    }
    ShowAdded(made.index);
}

void StandardSelectDialog::ShowAdded(int entry) {
    StandardFilter f = view_.CurrentFilter();
    // Additions always land in the user group, announced once per dialog; district and field are
    // reset to -1, the newest-only choice is kept.
    if (f.group != kUserGroup) {
        if (!toldUserGroup_) Information(this, kSwitchingToUserGroup);
        toldUserGroup_ = true;
        f = StandardFilter{kUserGroup, -1, -1, f.newestOnly};
    }
    view_.Filter(f);
    ShowFilter();
    Refill(entry);
}

void StandardSelectDialog::done(int result) {
    // The standard in use changes only here, on an accepted close after `Choose`; the filter is
    // saved against the new current standard.
    if (result == QDialog::Accepted && chosen_) {
        SetCurrentStandard(list_.At(chosenEntry_));
        SaveStandardFilter(CurrentStandard(), view_.CurrentFilter());
    }
    // Comparing with the stored value sets the flag the main window reads; it is written whichever
    // way the dialog closes.
    const bool relationBefore = TExtRegistry(kSection).ReadInteger("ChkKSS", 0) == 0;
    relationChanged_ = relationOn_ != relationBefore;
    // The relation-check switch is kept however the dialog closes: the main window follows
    // the change either way.
    if (relationChanged_) TExtRegistry(kSection).WriteInteger("ChkKSS", relationOn_ ? 0 : 1);
    SavePlacement(this, kSection);
    QDialog::done(result);
}

}  // namespace velview::viewer
