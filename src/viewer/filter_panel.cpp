#include "viewer/filter_panel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "browse/class_tree.h"
#include "common/ext_registry.h"
#include "ent/current_standard.h"
#include "viewer/flag_picker.h"
#include "viewer/qt_text.h"
#include "viewer/viewer_settings.h"

namespace velview::viewer {

const char* const FilterPanel::kNoCondition = "(絞り込み無し)";

namespace {

constexpr int kHistoryMax = 10;

const char* const kCheckCaptions[] = {"情報エラー",
                                      "代表写真",
                                      "提出頻度写真",
                                      "検査済写真",
                                      "指摘あり写真",
                                      "未検査写真",
                                      "写真の撮影日(Exif)がない写真",
                                      "改竄された写真(小黒板電子化)",
                                      "重複した写真"};
enum CheckIndex : std::size_t {
    kInfoError,
    kRepresentative,
    kFrequency,
    kInspected,
    kFindings,
    kUnchecked,
    kNoExif,
    kTampered,
    kDuplicate
};

QString None() { return QString::fromUtf8(FilterPanel::kNoCondition); }
bool IsSet(const QString& t) { return !t.isEmpty() && t != None(); }

}  // namespace

void ConditionCombo::showPopup() {
    emit AboutToPopup();
    QComboBox::showPopup();
}

FilterPanel::FilterPanel(QWidget* parent) : QWidget(parent) {
    Build();
    LoadSettings();
    UpdateOfferedConditions();
}

FilterPanel::~FilterPanel() { SaveSettings(); }

void FilterPanel::Build() {
    auto* p = new QVBoxLayout(this);
    p->setContentsMargins(2, 2, 2, 2);
    p->setSpacing(2);
    easyToggle_ = new QCheckBox(QStringLiteral("簡易絞込"), this);
    p->addWidget(easyToggle_);
    modes_ = new QStackedWidget(this);
    auto* detailed = new QWidget(modes_);
    auto* rowsLayout = new QGridLayout(detailed);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setVerticalSpacing(1);
    for (int k = 0; k < 7; ++k) {
        QLabel*& label = rowLabels_[static_cast<std::size_t>(k)];
        ConditionCombo*& row = rows_[static_cast<std::size_t>(k)];
        label = new QLabel(detailed);
        row = new ConditionCombo(detailed);
        row->setEditable(true);
        row->setInsertPolicy(QComboBox::NoInsert);
        row->lineEdit()->setMaxLength(128);
        row->setMinimumContentsLength(8);
        row->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        row->setFixedHeight(20 + 2);
        row->setStyleSheet(QStringLiteral("QComboBox QLineEdit:focus { background: #fff4c8; }"));
        rowsLayout->addWidget(label, k, 0);
        rowsLayout->addWidget(row, k, 1);
        connect(row, &ConditionCombo::AboutToPopup, this, [this, k] { RebuildLaterList(k); });
        connect(row->lineEdit(), &QLineEdit::returnPressed, this, &FilterPanel::FilterRequested);
        connect(row, &QComboBox::currentTextChanged, this, &FilterPanel::RefreshButtons);
    }
    rowsLayout->setColumnStretch(1, 1);
    modes_->addWidget(detailed);
    auto* easyPage = new QWidget(modes_);
    auto* e = new QHBoxLayout(easyPage);
    e->setContentsMargins(0, 0, 0, 0);
    e->addWidget(new QLabel(QStringLiteral("全 区 分"), easyPage));
    easy_ = new QComboBox(easyPage);
    easy_->setEditable(true);
    easy_->setInsertPolicy(QComboBox::NoInsert);
    easy_->lineEdit()->setMaxLength(128);
    e->addWidget(easy_, 1);
    connect(easy_->lineEdit(), &QLineEdit::returnPressed, this, &FilterPanel::FilterRequested);
    connect(easy_, &QComboBox::currentTextChanged, this, &FilterPanel::RefreshButtons);
    modes_->addWidget(easyPage);
    p->addWidget(modes_);
    connect(easyToggle_, &QCheckBox::toggled, this, [this](bool on) {
        ShowMode(on);
        RefreshButtons();
    });

    auto* flagsRow = new QHBoxLayout;
    flagsLabel_ = new QLabel(QStringLiteral("整理ﾌﾗｸﾞ"), this);
    flags_ = new ConditionCombo(this);
    flags_->setEditable(true);
    flags_->lineEdit()->setMaxLength(20);
    flags_->addItem(None());
    flagsRow->addWidget(flagsLabel_);
    flagsRow->addWidget(flags_, 1);
    p->addLayout(flagsRow);
    connect(flags_, &ConditionCombo::AboutToPopup, this, [this] {
        // The picker stands in for the list.
        QTimer::singleShot(0, this, [this] {
            flags_->hidePopup();
            OpenFlagPicker();
        });
    });
    connect(flags_->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        flags_->setEditText(NormaliseFlags(flags_->currentText()));
        RefreshButtons();
    });

    auto* checks = new QGridLayout;
    checks->setVerticalSpacing(0);
    for (std::size_t i = 0; i < std::size(kCheckCaptions); ++i) {
        auto* box = new QCheckBox(QString::fromUtf8(kCheckCaptions[i]), this);
        checks_.push_back(box);
        checks->addWidget(box, static_cast<int>(i), 0);
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
            // 代表写真 and 提出頻度写真 exclude each other when both are offered.
            if (on && i == kRepresentative && !checks_[kFrequency]->isHidden()) checks_[kFrequency]->setChecked(false);
            if (on && i == kFrequency && !checks_[kRepresentative]->isHidden())
                checks_[kRepresentative]->setChecked(false);
            RefreshButtons();
        });
    }
    p->addLayout(checks);
    auto* buttons = new QHBoxLayout;
    filterButton_ = new QPushButton(QStringLiteral("絞込"), this);
    clearButton_ = new QPushButton(QStringLiteral("解除"), this);
    buttons->addStretch(1);
    buttons->addWidget(filterButton_);
    buttons->addWidget(clearButton_);
    p->addLayout(buttons);
    connect(filterButton_, &QPushButton::clicked, this, &FilterPanel::FilterRequested);
    connect(clearButton_, &QPushButton::clicked, this, &FilterPanel::ClearRequested);
    filterButton_->setEnabled(false);
    clearButton_->setEnabled(false);
}

void FilterPanel::LoadSettings() {
    const TExtRegistry r(kTreeSection);
    easy_->clear();
    easy_->addItem(None());
    for (int n = 1; n <= kHistoryMax; ++n) {
        const std::string w = r.ReadString("SiboriWord " + std::to_string(n));
        if (w.empty()) break;
        easy_->addItem(Q(w));
    }
    easyToggle_->setChecked(r.ReadBool("KantanDown", false));
    ShowMode(easyToggle_->isChecked());
    clearFlagsToo_ = r.ReadBool("ClearPctFlg", true);
}

void FilterPanel::SaveSettings() const {
    TExtRegistry r(kTreeSection);
    for (int n = 0; n < easy_->count() && n <= kHistoryMax; ++n)
        r.WriteString("SiboriWord " + std::to_string(n), S(easy_->itemText(n)));
    r.WriteBool("KantanDown", easyToggle_->isChecked());
    r.WriteBool("ClearPctFlg", clearFlagsToo_);
}

QString FilterPanel::NormaliseFlags(const QString& text) {
    const std::string digits = SortFlagsText(ParseSortFlags(S(text)));
    return digits.empty() ? None() : Q(digits);
}

void FilterPanel::OpenFlagPicker() {
    if (flagPicker_) return;  // only one at a time
    auto* picker =
        new FlagPicker(flags_->currentText() == None() ? QString() : flags_->currentText(), clearFlagsToo_, this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->adjustSize();
    const int width = std::max({208, flags_->width(), picker->sizeHint().width()});
    picker->resize(width, picker->sizeHint().height());
    QPoint at = flags_->mapToGlobal(QPoint(0, flags_->height()));
    if (const QScreen* s = flags_->screen(); s && at.y() + picker->height() > s->availableGeometry().bottom())
        at = flags_->mapToGlobal(QPoint(0, -picker->height()));
    picker->move(at);
    flagPicker_ = picker;
    picker->onClose = [this, picker] {
        flags_->setEditText(picker->Text());
        clearFlagsToo_ = picker->ClearToo();
        RefreshButtons();
    };
    picker->show();
}

void FilterPanel::ShowMode(bool easy) {
    // Only the page shown takes room: the easy box is one row, the detailed panel one row
    // per level.
    modes_->setCurrentIndex(easy ? 1 : 0);
    for (int i = 0; i < modes_->count(); ++i)
        modes_->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                         i == modes_->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    modes_->adjustSize();
    adjustSize();
}

bool FilterPanel::EasyMode() const { return easyToggle_->isChecked(); }
void FilterPanel::SetEasyMode(bool on) { easyToggle_->setChecked(on); }
void FilterPanel::SetLevelText(int level, const QString& text) {
    if (level >= 0 && level < 7) rows_[static_cast<std::size_t>(level)]->setEditText(text);
}
void FilterPanel::SetEasyText(const QString& text) { easy_->setEditText(text); }
void FilterPanel::SetFlagsText(const QString& text) { flags_->setEditText(text); }

QCheckBox* FilterPanel::Condition(const QString& caption) const {
    for (QCheckBox* b : checks_)
        if (b->text() == caption) return b;
    return nullptr;
}

void FilterPanel::SetLevels(const std::vector<int>& levelItems) {
    levelItems_ = levelItems;
    for (std::size_t k = 0; k < 7; ++k) {
        const bool shown = k < levelItems_.size();
        rowLabels_[k]->setVisible(shown);
        rows_[k]->setVisible(shown);
        if (shown)
            rowLabels_[k]->setText(QString::fromUtf8(TreeItems()[static_cast<std::size_t>(levelItems_[k])].label));
    }
}

void FilterPanel::SetLevelValues(const std::vector<std::vector<std::string>>& values) {
    suppress_ = true;
    for (std::size_t k = 0; k < 7; ++k) {
        const QString keep = rows_[k]->currentText();
        rows_[k]->clear();
        rows_[k]->addItem(None());
        if (k < values.size())
            for (const auto& v : values[k]) rows_[k]->addItem(Q(v));
        rows_[k]->setEditText(keep.isEmpty() ? None() : keep);
    }
    suppress_ = false;
}

void FilterPanel::RebuildLaterList(int level) {
    std::vector<std::string> earlier;
    for (int k = 0; k < level; ++k) {
        const QString t = rows_[static_cast<std::size_t>(k)]->currentText();
        earlier.push_back(IsSet(t) ? S(t) : std::string());
    }
    const std::vector<std::string> values = laterValues ? laterValues(level, earlier) : std::vector<std::string>();
    ConditionCombo* row = rows_[static_cast<std::size_t>(level)];
    const QString keep = row->currentText();
    row->clear();
    row->addItem(None());
    for (const auto& v : values) row->addItem(Q(v));
    row->setEditText(keep);
}

void FilterPanel::SetState(bool loaded, bool filtered) {
    loaded_ = loaded;
    filtered_ = filtered;
    UpdateOfferedConditions();
    RefreshButtons();
}

void FilterPanel::ResetForNewData() {
    suppress_ = true;
    for (ConditionCombo* c : rows_) {
        c->clear();
        c->addItem(None());
        c->setEnabled(true);
    }
    easy_->setCurrentIndex(0);
    easy_->setEditText(None());
    flags_->setEditText(None());
    checks_[kInfoError]->setEnabled(true);
    suppress_ = false;
}

void FilterPanel::ShowNoData() {
    for (ConditionCombo* c : rows_) {
        c->clear();
        c->setEnabled(false);
    }
    easy_->setEditText(QString());
    flags_->setEditText(QString());
    checks_[kInfoError]->setEnabled(false);
    SetState(false, false);
}

void FilterPanel::UpdateOfferedConditions() {
    const OfferedConditionSet offered = OfferedConditions(CurrentStandard().dtdVer);
    flagsLabel_->setEnabled(loaded_ && offered.sortFlags);
    flags_->setEnabled(loaded_ && offered.sortFlags);
    checks_[kRepresentative]->setVisible(offered.representative);
    checks_[kFrequency]->setVisible(offered.frequency);
    if (!offered.representative) checks_[kRepresentative]->setChecked(false);
    if (!offered.frequency) checks_[kFrequency]->setChecked(false);
}

bool FilterPanel::AnyCondition() const {
    if (EasyMode()) {
        if (IsSet(easy_->currentText())) return true;
    } else {
        for (std::size_t k = 0; k < levelItems_.size() && k < rows_.size(); ++k)
            if (IsSet(rows_[k]->currentText())) return true;
    }
    if (clearFlagsToo_ && flags_->isEnabled() && IsSet(flags_->currentText())) return true;
    for (const QCheckBox* b : checks_)
        if (b->isChecked() && !b->isHidden()) return true;
    return false;
}

void FilterPanel::RefreshButtons() {
    filterButton_->setEnabled(loaded_);
    clearButton_->setEnabled(loaded_ && (filtered_ || AnyCondition()));
}

PhotoFilter FilterPanel::CurrentFilter() const {
    PhotoFilter f;
    for (int item : levelItems_) f.levelFields.push_back(TreeItems()[static_cast<std::size_t>(item)].field);
    f.easyMode = EasyMode();
    if (f.easyMode) {
        // The easy box passes every photo while it shows the no-condition entry.
        if (easy_->currentText() != None()) f.easyText = S(easy_->currentText());
    } else {
        for (std::size_t k = 0; k < levelItems_.size() && k < rows_.size(); ++k) {
            const QString t = rows_[k]->currentText();
            f.levelTexts.push_back(t == None() ? std::string() : S(t));
        }
    }
    f.sortFlags = ParseSortFlags(S(flags_->currentText()));
    const auto on = [&](std::size_t i) { return checks_[i]->isChecked() && !checks_[i]->isHidden(); };
    f.infoError = on(kInfoError);
    f.representative = on(kRepresentative);
    f.frequency = on(kFrequency);
    f.inspected = on(kInspected);
    f.findings = on(kFindings);
    f.unchecked = on(kUnchecked);
    f.noExifDate = on(kNoExif);
    f.tampered = on(kTampered);
    f.duplicate = on(kDuplicate);
    return f;
}

std::vector<std::string> FilterPanel::ConditionTexts() const {
    std::vector<std::string> conditions;
    if (EasyMode()) {
        if (easy_->currentText() != None()) conditions.push_back(S(easy_->currentText()));
    } else {
        for (std::size_t k = 0; k < levelItems_.size() && k < rows_.size(); ++k) {
            const QString t = rows_[k]->currentText();
            conditions.push_back(t == None() ? std::string() : S(t));
        }
    }
    return conditions;
}

void FilterPanel::NormaliseInputs() {
    flags_->setEditText(NormaliseFlags(flags_->currentText()));
    for (ConditionCombo* row : rows_)
        if (row->currentText().isEmpty()) row->setEditText(None());
}

void FilterPanel::RememberEasyText() {
    if (!EasyMode()) return;
    const QString t = easy_->currentText();
    if (IsSet(t) && easy_->findText(t) < 0) {
        easy_->insertItem(1, t);
        while (easy_->count() > kHistoryMax + 1) easy_->removeItem(easy_->count() - 1);
    }
    const int at = easy_->findText(t);
    if (at >= 0) easy_->setCurrentIndex(at);
}

void FilterPanel::ClearConditions() {
    suppress_ = true;
    easy_->setCurrentIndex(0);
    easy_->setEditText(None());
    for (ConditionCombo* c : rows_) c->setEditText(None());
    if (clearFlagsToo_) flags_->setEditText(None());
    for (QCheckBox* b : checks_) b->setChecked(false);
    suppress_ = false;
    clearButton_->setEnabled(false);
}

}  // namespace velview::viewer
