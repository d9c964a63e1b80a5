#include "viewer/check_result_model.h"

#include <climits>

#include "viewer/icons.h"
#include "viewer/qt_text.h"

namespace velview::viewer {

void CheckResultModel::SetRows(std::vector<CheckListRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int CheckResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CheckResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColCount; }

QVariant CheckResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const CheckListRow& r = rows_[static_cast<std::size_t>(index.row())];
    if (role == kPhotoRole) return r.photo;
    if (role == Qt::DecorationRole && index.column() == ColSeverity) return SeverityIcon(static_cast<int>(r.severity));
    if (role == Qt::ToolTipRole && index.column() == ColMessage) return Q(r.message);
    if (role == kSortRole) {
        switch (index.column()) {
            // Equal keys keep the list's own order (a photo's faults before its findings).
            case ColSeverity:
                return static_cast<qlonglong>(r.severity) * 100000000LL + index.row();
            case ColPhoto:
                // The delivery's own rows after every photo.
                return static_cast<qlonglong>(r.photo > 0 ? r.photo : INT_MAX) * 100000000LL + index.row();
            case ColLine:
                return static_cast<qlonglong>(r.line) * 100000000LL + index.row();
            default:
                break;
        }
        return data(index, Qt::DisplayRole);
    }
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case ColSeverity:
            return QString::fromUtf8(SeverityText(r.severity));
        case ColPhoto:
            return r.photo > 0 ? QString::number(r.photo) : QStringLiteral("全体");
        case ColFile:
            return Q(r.file);
        case ColFamily:
            return Q(RowFamilyText(r));
        case ColCode:
            return Q(r.code);
        case ColItem:
            return Q(r.item);
        case ColLine:
            return r.line > 0 ? QString::number(r.line) : QString();
        case ColMessage:
            return Q(r.message);
        default:
            return {};
    }
}

QVariant CheckResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* kTitles[ColCount] = {"重要度", "写真", "ファイル", "分類", "コード", "項目", "行", "内容"};
    return section >= 0 && section < ColCount ? QString::fromUtf8(kTitles[section]) : QVariant();
}

void CheckResultFilter::SetFamilies(const std::array<bool, 1 + kFindingFamilyCount>& shown) {
    shown_ = shown;
    invalidateFilter();
}

void CheckResultFilter::SetSeverity(Severity atLeast) {
    atLeast_ = atLeast;
    invalidateFilter();
}

bool CheckResultFilter::filterAcceptsRow(int row, const QModelIndex&) const {
    const auto* model = static_cast<const CheckResultModel*>(sourceModel());
    if (!model || row >= static_cast<int>(model->Rows().size())) return false;
    const CheckListRow& r = model->Rows()[static_cast<std::size_t>(row)];
    const std::size_t family = r.record ? 0 : 1 + static_cast<std::size_t>(r.family);
    return shown_[family] && r.severity <= atLeast_;
}

}  // namespace velview::viewer
