#include "viewer/tree_items_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "browse/class_tree.h"
#include "viewer/qt_text.h"

namespace velview::viewer {

TreeItemsDialog::TreeItemsDialog(const TreeItemList& items, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("分類ツリー表示項目設定"));
    auto* layout = new QVBoxLayout(this);
    const auto& entries = items.Entries();
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        auto* box = new QCheckBox(Q(entries[static_cast<std::size_t>(i)].caption), this);
        box->setChecked(entries[static_cast<std::size_t>(i)].checked);
        box->setEnabled(items.Optional(i));
        layout->addWidget(box);
        boxes_.emplace_back(i, box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("ｷｬﾝｾﾙ"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TreeItemsDialog::Apply(TreeItemList& items) const {
    for (const auto& [i, box] : boxes_) items.Entries()[static_cast<std::size_t>(i)].checked = box->isChecked();
}

}  // namespace velview::viewer
