// The standard dialog: a standard's items with their requirement levels, character classes and
// lengths on one page per item group, and its work-type check. Read-only ("適用基準（案）確認")
// for the built-in standards; for the user's own ("適用基準（案）編集") name, edition, levels,
// classes and the work-type check are edited on a copy that is handed back on OK.
#pragma once

#include <QDialog>
#include <vector>

#include "ent/ent_type.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace velview::viewer {

class StandardDialog : public QDialog {
    Q_OBJECT
public:
    // `editable` for a standard of the user group.
    StandardDialog(const TEntType& standard, bool editable, QWidget* parent = nullptr);

    // The standard as edited (after OK): name and edition joined, levels, classes, work-type
    // check.
    const TEntType& Edited() const { return edited_; }
    bool Editable() const { return editable_; }

    // For tests and for the keyboard: the controls.
    QLineEdit* NameEdit() const { return name_; }
    QLineEdit* EditionEdit() const { return edition_; }
    QTabWidget* Pages() const { return pages_; }
    QTableWidget* Page(ItemGroup group) const;
    // The level and class choosers of an item (null when read-only).
    QComboBox* LevelChooser(ItemGroup group, int item) const;
    QComboBox* ClassChooser(ItemGroup group, int item) const;
    QCheckBox* WorkTypeCheck() const { return workType_; }
    QPushButton* ExplainButton() const { return explain_; }
    // Opens "「工種」等の記入目安の説明" (the photo-category table).
    void Explain();

public slots:
    void accept() override;

private:
    struct GroupPage {
        ItemGroup group;
        QTableWidget* table;
        std::vector<QComboBox*> levels, classes;
    };
    void BuildPage(ItemGroup group);
    void ColourLevel(GroupPage& page, int row);
    void WorkTypeToggled(bool on);
    void ReadChoosers();
    void ShowLevels();

    TEntType edited_;
    bool editable_;
    QLineEdit* name_ = nullptr;
    QLineEdit* edition_ = nullptr;
    QTabWidget* pages_ = nullptr;
    std::vector<GroupPage> tables_;
    QCheckBox* workType_ = nullptr;
    QPushButton* explain_ = nullptr;
};

// "「工種」等の記入目安の説明": per photo category the marks of 工種, 種別 and 細別, and the legend.
class WorkTypeGuideDialog : public QDialog {
    Q_OBJECT
public:
    WorkTypeGuideDialog(const TEntType& standard, QWidget* parent = nullptr);
    QTableWidget* Table() const { return table_; }

private:
    QTableWidget* table_;
};

}  // namespace velview::viewer
