// "分類ツリー表示項目設定": which of the seven tree items make levels of the tree.
#pragma once

#include <QDialog>
#include <utility>
#include <vector>

class QCheckBox;

namespace velview {
class TreeItemList;
}

namespace velview::viewer {

class TreeItemsDialog : public QDialog {
    Q_OBJECT
public:
    TreeItemsDialog(const TreeItemList& items, QWidget* parent);
    // Writes the boxes' states into the list (after the dialog was accepted).
    void Apply(TreeItemList& items) const;

private:
    std::vector<std::pair<int, QCheckBox*>> boxes_;
};

}  // namespace velview::viewer
