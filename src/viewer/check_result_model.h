// The rows of the check-result window: every record fault and finding of the loaded delivery
// as the library lists them, with a filter by family and severity and sorting by any column.
#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <array>
#include <vector>

#include "checks/check_list.h"

namespace velview::viewer {

class CheckResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColSeverity, ColPhoto, ColFile, ColFamily, ColCode, ColItem, ColLine, ColMessage, ColCount };
    // The value a column sorts by (numbers as numbers, the delivery's rows after every photo).
    static constexpr int kSortRole = Qt::UserRole + 1;
    // The row's photo number (1-based, 0 for the delivery).
    static constexpr int kPhotoRole = Qt::UserRole + 2;

    using QAbstractTableModel::QAbstractTableModel;
    void SetRows(std::vector<CheckListRow> rows);
    const std::vector<CheckListRow>& Rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<CheckListRow> rows_;
};

// Keeps the rows of the families shown (index 0 the record faults, then the finding families)
// and of at least the severity chosen.
class CheckResultFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void SetFamilies(const std::array<bool, 1 + kFindingFamilyCount>& shown);
    void SetSeverity(Severity atLeast);

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

private:
    std::array<bool, 1 + kFindingFamilyCount> shown_{true, true, true, true, true, true};
    Severity atLeast_ = Severity::Note;
};

}  // namespace velview::viewer
