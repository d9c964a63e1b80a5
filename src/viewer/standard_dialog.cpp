#include "viewer/standard_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ent/current_standard.h"
#include "ent/standard_flags.h"
#include "ent/standard_items.h"
#include "ent/user_standards.h"
#include "viewer/dialog_runner.h"
#include "viewer/qt_text.h"

namespace velview::viewer {
namespace {

// The level cells: ◎ and ○ each in a colour of its own, the others on the window colour.
QColor LevelColour(int level) {
    if (level == 1) return QColor(255, 208, 208);
    if (level == 2) return QColor(255, 250, 190);
    return QColor();
}

QString ClassText(const TEntType& e, int digit) {
    const std::string label = ClassLabel(LayoutOf(e), e.dtdVer, digit);
    return label.empty() ? QStringLiteral("（%1）").arg(digit) : Q(label);
}

QTableWidgetItem* Fixed(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

StandardDialog::StandardDialog(const TEntType& standard, bool editable, QWidget* parent)
    : QDialog(parent), edited_(standard), editable_(editable) {
    setObjectName(QStringLiteral("frmEditViewerET"));
    setWindowTitle(editable ? QStringLiteral("適用基準（案）編集") : QStringLiteral("適用基準（案）確認"));
    auto* layout = new QVBoxLayout(this);

    auto* head = new QGridLayout;
    const StandardName parts = SplitStandardName(standard.name);
    name_ = new QLineEdit(Q(parts.base), this);
    name_->setObjectName(QStringLiteral("edtName"));
    name_->setMaxLength(kMaxNameCharacters);
    name_->setReadOnly(!editable);
    edition_ = new QLineEdit(Q(parts.edition), this);
    edition_->setObjectName(QStringLiteral("edtEdition"));
    edition_->setMaxLength(kMaxEditionCharacters);
    edition_->setReadOnly(!editable);
    head->addWidget(new QLabel(QStringLiteral("適用基準（案）名"), this), 0, 0);
    head->addWidget(name_, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("改定日付"), this), 0, 2);
    head->addWidget(edition_, 0, 3);
    head->setColumnStretch(1, 3);
    head->setColumnStretch(3, 1);
    layout->addLayout(head);
    // What the standard is, beyond its name: read from the library, never edited here.
    const auto flags = StandardFlagsPtr(standard.code);
    QString facts = QStringLiteral("コード：%1　　文書型：%2　　元の基準：%3")
                        .arg(Q(standard.code), Q(PhotoDtdName(*flags, standard.dtdVer, standard.VariantClass())),
                             Q(standard.baseName));
    if (const std::string g = GuidelineOfStandard(standard); !g.empty())
        facts += QStringLiteral("　　適用要領基準：") + Q(g);
    auto* factsLabel = new QLabel(facts, this);
    factsLabel->setObjectName(QStringLiteral("lblFacts"));
    layout->addWidget(factsLabel);
    if (!editable) {
        auto* note = new QLabel(QStringLiteral("※この適用基準（案）は編集することができません。\n"
                                               "　編集する場合は、適用基準（案）選択画面にて複写した\n"
                                               "　ものを編集して下さい。"),
                                this);
        note->setObjectName(QStringLiteral("lblReadOnly"));
        note->setStyleSheet(QStringLiteral("color: #b00000;"));
        layout->addWidget(note);
    }

    pages_ = new QTabWidget(this);
    for (ItemGroup g : ShownItemGroups(standard)) BuildPage(g);
    layout->addWidget(pages_, 1);

    // The work-type check, where it can apply to the standard's code at all.
    if (standard.WorkTypeCheckApplies()) {
        auto* row = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        workType_ = new QCheckBox(Q(WorkTypeCheckCaption(standard)), this);
        workType_->setObjectName(QStringLiteral("chkKsh"));
        workType_->setChecked(standard.chkKsh);
        workType_->setEnabled(editable);
        texts->addWidget(workType_);
        auto* when = new QLabel(
            QStringLiteral("　　工種・種別・細別が 「条件付き必須記入」 時の\n　　記入チェックを行う"), this);
        texts->addWidget(when);
        row->addLayout(texts, 1);
        explain_ = new QPushButton(QStringLiteral("説明"), this);
        row->addWidget(explain_, 0, Qt::AlignTop);
        layout->addLayout(row);
        connect(explain_, &QPushButton::clicked, this, &StandardDialog::Explain);
        connect(workType_, &QCheckBox::toggled, this, &StandardDialog::WorkTypeToggled);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (editable) {
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
        ok->setDefault(true);
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        connect(ok, &QPushButton::clicked, this, &StandardDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &StandardDialog::reject);
        // The thirteen characters a name cannot hold are refused as they are typed.
        for (QLineEdit* edit : {name_, edition_})
            connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString& text) {
                if (S(text).find_first_of(kForbiddenNameCharacters) == std::string::npos) return;
                QString kept = text;
                for (const char* c = kForbiddenNameCharacters; *c; ++c) kept.remove(QChar(*c));
                edit->setText(kept);
                Warning(this, CheckStandardName("\\", "").message);
            });
    } else {
        auto* close = new QPushButton(QStringLiteral("閉じる"), this);
        close->setDefault(true);
        buttons->addWidget(close);
        connect(close, &QPushButton::clicked, this, &StandardDialog::reject);
    }
    layout->addLayout(buttons);
    resize(760, 620);
}

void StandardDialog::BuildPage(ItemGroup group) {
    const auto rows = StandardItemRows(edited_, group);
    auto* table = new QTableWidget(static_cast<int>(rows.size()), 4, pages_);
    table->setObjectName(QString::fromUtf8(ItemGroupTitle(group)));
    table->setHorizontalHeaderLabels({QStringLiteral("項　目　名"), QStringLiteral("必要度"),
                                      QStringLiteral("デ　ー　タ　表　現"), Q(LengthColumnTitle(edited_.dtdVer))});
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 10);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GroupPage page{group, table, {}, {}};
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const StandardItemRow& row = rows[static_cast<std::size_t>(r)];
        table->setItem(r, 0, Fixed(Q(row.name)));
        auto* length = Fixed(row.maxLength > 0 ? QString::number(row.maxLength) : QString());
        length->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(r, 3, length);
        if (!editable_) {
            table->setItem(r, 1, Fixed(Q(LevelChoiceText(row.level))));
            table->setItem(r, 2, Fixed(ClassText(edited_, row.cls)));
            continue;
        }
        auto* level = new QComboBox(table);
        for (int l = 1; l <= 4; ++l) level->addItem(Q(LevelChoiceText(l)), l);
        level->setCurrentIndex(row.level - 1);
        auto* cls = new QComboBox(table);
        for (int d : ClassChoices(edited_, row.cls)) cls->addItem(ClassText(edited_, d), d);
        cls->setCurrentIndex(cls->findData(row.cls));
        table->setCellWidget(r, 1, level);
        table->setCellWidget(r, 2, cls);
        page.levels.push_back(level);
        page.classes.push_back(cls);
        const std::size_t at = tables_.size();
        connect(level, &QComboBox::currentIndexChanged, this, [this, at, r] { ColourLevel(tables_[at], r); });
    }
    tables_.push_back(std::move(page));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) ColourLevel(tables_.back(), r);
    table->resizeColumnsToContents();
    // The class texts take the room; the length stays a narrow column of numbers.
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    pages_->addTab(table, Q(ItemGroupTitle(group)));
}

void StandardDialog::ColourLevel(GroupPage& page, int row) {
    const int level = editable_ ? page.levels[static_cast<std::size_t>(row)]->currentData().toInt()
                                : edited_.Items(page.group).Level(row);
    const QColor colour = LevelColour(level);
    if (editable_) {
        // The button colour of the chooser only: its drop-down list keeps the usual colours.
        QComboBox* chooser = page.levels[static_cast<std::size_t>(row)];
        QPalette p = chooser->palette();
        p.setColor(QPalette::Button, colour.isValid() ? colour : QApplication::palette().color(QPalette::Button));
        chooser->setPalette(p);
    } else if (QTableWidgetItem* item = page.table->item(row, 1); item && colour.isValid()) {
        item->setBackground(colour);
    }
}

QTableWidget* StandardDialog::Page(ItemGroup group) const {
    for (const auto& p : tables_)
        if (p.group == group) return p.table;
    return nullptr;
}

QComboBox* StandardDialog::LevelChooser(ItemGroup group, int item) const {
    for (const auto& p : tables_)
        if (p.group == group && item >= 0 && item < static_cast<int>(p.levels.size()))
            return p.levels[static_cast<std::size_t>(item)];
    return nullptr;
}

QComboBox* StandardDialog::ClassChooser(ItemGroup group, int item) const {
    for (const auto& p : tables_)
        if (p.group == group && item >= 0 && item < static_cast<int>(p.classes.size()))
            return p.classes[static_cast<std::size_t>(item)];
    return nullptr;
}

void StandardDialog::ReadChoosers() {
    for (const auto& p : tables_) {
        TEntItems& items = edited_.Items(p.group);
        for (std::size_t i = 0; i < p.levels.size(); ++i) {
            // A digit is written only where the user changed it, so a level digit the chooser
            // does not know (a "0" read as ×) stays as the file had it.
            const int item = static_cast<int>(i);
            if (p.levels[i]->currentData().toInt() != items.Level(item))
                items.SetLevel(item, p.levels[i]->currentData().toInt());
            if (p.classes[i]->currentData().toInt() != items.Class(item))
                items.SetClass(item, p.classes[i]->currentData().toInt());
        }
    }
}

void StandardDialog::ShowLevels() {
    for (auto& p : tables_)
        for (std::size_t i = 0; i < p.levels.size(); ++i)
            p.levels[i]->setCurrentIndex(edited_.Items(p.group).Level(static_cast<int>(i)) - 1);
}

void StandardDialog::WorkTypeToggled(bool on) {
    if (!on || !editable_) return;
    ReadChoosers();
    if (WorkTypeLevelsReady(edited_)) return;
    if (AskYesNo(this, WorkTypeLevelsQuestion(edited_))) {
        SetWorkTypeLevels(edited_);
        ShowLevels();
        return;
    }
    const QSignalBlocker quiet(workType_);
    workType_->setChecked(false);
}

void StandardDialog::Explain() {
    WorkTypeGuideDialog guide(edited_, this);
    RunModal(guide);
}

void StandardDialog::accept() {
    if (!editable_) {
        QDialog::reject();
        return;
    }
    const auto name = CheckStandardName(S(name_->text()), S(edition_->text()));
    if (!name.Ok()) {
        Warning(this, name.message);
        name_->setFocus();
        return;
    }
    ReadChoosers();
    edited_.name = JoinStandardName(S(name_->text()), S(edition_->text()));
    if (workType_) edited_.chkKsh = workType_->isChecked();
    QDialog::accept();
}

WorkTypeGuideDialog::WorkTypeGuideDialog(const TEntType& standard, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("「工種」等の記入目安の説明"));
    auto* layout = new QVBoxLayout(this);
    const auto& kss = standard.kss.Items();
    table_ = new QTableWidget(static_cast<int>(kss.size()), 4, this);
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("写真区分"), QStringLiteral("工種"), QStringLiteral("種別"), QStringLiteral("細別")});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < static_cast<int>(kss.size()); ++r) {
        const auto& k = kss[static_cast<std::size_t>(r)];
        table_->setItem(r, 0, Fixed(Q(k.name)));
        for (int p = 1; p <= 3; ++p) {
            auto* mark = Fixed(Q(k.Mark(p)));
            mark->setTextAlignment(Qt::AlignCenter);
            table_->setItem(r, p, mark);
        }
    }
    table_->resizeColumnsToContents();
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(table_, 1);
    for (const char* line : kWorkTypeLegend) layout->addWidget(new QLabel(Q(line), this));
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(420, 380);
}

}  // namespace velview::viewer
