// The classification tree as a Qt item model: one item per node with the node's icon and text,
// each item knowing its node.
#pragma once

#include <QStandardItemModel>

namespace velview {
class ClassTree;
struct ClassNode;
}  // namespace velview

namespace velview::viewer {

class ClassTreeModel : public QStandardItemModel {
    Q_OBJECT
public:
    using QStandardItemModel::QStandardItemModel;

    // Replaces the items by the tree's nodes under one top item ("全写真" or "絞込み結果").
    void Fill(const ClassTree& tree, bool filtered);
    // The index of a node, the top item when the node is not in the model.
    QModelIndex IndexOf(const ClassNode& node) const;
    // The node of an index, null for an invalid one.
    static const ClassNode* NodeAt(const QModelIndex& index);
};

}  // namespace velview::viewer
