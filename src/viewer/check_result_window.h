// The "チェック結果" window: every record fault and every finding of the loaded delivery with
// its severity, sortable by any column and filtered by family and severity; a double click
// shows the photo in the main window's list. The window checks the delivery when it opens and
// again when other data or another standard is in use.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "checks/finding.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTreeView;

namespace velview {
class TDBExpInp;
struct CheckContext;
}  // namespace velview

namespace velview::viewer {

class CheckResultFilter;
class CheckResultModel;
class MainWindow;

class CheckResultWindow : public QDialog {
    Q_OBJECT
public:
    explicit CheckResultWindow(MainWindow* main);
    ~CheckResultWindow() override;

    // Checks the loaded delivery again (a progress window with "中止" on long work).
    void Recheck();
    // Makes photo `photo` (0-based) current in the main window, choosing the tree node that
    // lists it when the one selected does not; false when the filters hide it.
    bool GoToPhoto(int photo);

    // For tests.
    QTreeView* View() const { return view_; }
    CheckResultModel* Model() const { return model_; }
    CheckResultFilter* Filter() const { return filter_; }
    QCheckBox* FamilyBox(int index) const { return families_[static_cast<std::size_t>(index)]; }
    QComboBox* SeverityBox() const { return severity_; }
    QString CountText() const;

private:
    void ApplyFilter();
    void RecheckIfDataChanged();

    MainWindow* main_;
    CheckResultModel* model_ = nullptr;
    CheckResultFilter* filter_ = nullptr;
    QTreeView* view_ = nullptr;
    std::array<QCheckBox*, 1 + kFindingFamilyCount> families_{};
    QComboBox* severity_ = nullptr;
    QLabel* counts_ = nullptr;
    QLabel* status_ = nullptr;
    // What the rows were made from: the data (object and file hash), the standard.
    const TDBExpInp* checkedData_ = nullptr;
    std::int32_t checkedHash_ = 0;
    bool checking_ = false;  // Recheck runs (it lets events through while it reads files)
    // The checks' view of the standard (rebuilt on any change of it, its levels or the
    // relation-check switch), not just its code: an edited user standard keeps its code.
    std::shared_ptr<const CheckContext> checkedContext_;
};

// The command of the main window: shows the one check-result window (made on first use) and
// checks the loaded delivery.
void ShowCheckResults(MainWindow* main);

}  // namespace velview::viewer
