// "適用基準（案）選択": the standard list filtered by selection group, district, field and newest
// edition; the row of the standard in use; choosing, viewing and editing, new standards, copies,
// deletion, saving to a file and importing one. Every rule is the library's (user_standards,
// standard_file, standard_list_view); the dialog presents them and asks the questions.
#pragma once

#include <QDialog>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ent/current_standard.h"
#include "ent/standard_list_view.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QTableWidget;

namespace velview::viewer {

class StandardSelectDialog : public QDialog {
    Q_OBJECT
public:
    // `list` is changed in place (the caller stores it afterwards, whatever the answer);
    // `loaded` is the kind of PHOTO.XML data loaded, none without such data.
    StandardSelectDialog(TEntTypeList& list, std::optional<DeliveryKind> loaded, bool fixedByFile,
                         QWidget* parent = nullptr);
    ~StandardSelectDialog() override;

    // After the dialog: a standard was chosen (and made current); the standard in use was
    // edited (and made current as edited); the relation-check switch changed.
    bool Chosen() const { return chosen_; }
    bool InUseEdited() const { return inUseEdited_; }
    bool RelationCheckChanged() const { return relationChanged_; }
    // What the main window follows: any of the three.
    bool Changed() const { return chosen_ || inUseEdited_ || relationChanged_; }
    // Ids given up by an edit that renamed a standard, with the id that replaced each.
    const std::vector<std::pair<std::string, std::string>>& Renamed() const { return renamed_; }

    // The view and its rows.
    void SetFilter(const StandardFilter& filter);
    const StandardFilter& Filter() const { return view_.CurrentFilter(); }
    QTableWidget* Grid() const { return grid_; }
    int InUseRow() const { return inUseRow_; }
    void SelectRow(int row);
    // The list entry of the selected row, -1 when none.
    int SelectedEntry() const;
    QString GuidanceText() const;
    QString InUseText() const;
    QAction* Command(const char* objectName) const;

    // The commands (tool buttons and menu); the file commands also with a file named directly.
    void Choose();
    void ViewOrEdit();
    void NewStandard();
    void CopySelected();
    void DeleteSelected();
    void SaveSelected();
    bool SaveSelectedTo(const QString& file);
    void ImportFile();
    void ImportFrom(const QString& file);
    void RegisterInUse();

protected:
    void done(int result) override;

private:
    void BuildControls();
    void FilterFromControls();
    void ShowFilter();
    void Refill(int selectEntry = -1);
    void UpdateCommands();
    // After an entry was added: the user group shown (announced once when another was) and
    // the entry selected.
    void ShowAdded(int entry);
    // Opens the standard dialog on an entry; true when it came back changed.
    bool EditEntry(int entry);
    bool InList() const;

    TEntTypeList& list_;
    std::optional<DeliveryKind> loaded_;
    bool fixedByFile_;
    TEntTypeListMgr view_;
    int inUseRow_ = -1;
    bool chosen_ = false;
    int chosenEntry_ = -1;
    bool inUseEdited_ = false;
    bool relationChanged_ = false;
    bool relationOn_ = true;
    bool toldUserGroup_ = false;
    bool filling_ = false;
    std::vector<std::pair<std::string, std::string>> renamed_;

    std::array<QRadioButton*, kGroupCount> groups_{};
    QComboBox* district_ = nullptr;
    QComboBox* field_ = nullptr;
    QLabel* districtLabel_ = nullptr;
    QLabel* fieldLabel_ = nullptr;
    QCheckBox* newest_ = nullptr;
    QLabel* guidance_ = nullptr;
    QLabel* guidanceTail_ = nullptr;
    QLabel* swatch_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QLabel* inUse_ = nullptr;
    QAction* choose_ = nullptr;
    QAction* view_or_edit_ = nullptr;
    QAction* new_ = nullptr;
    QAction* copy_ = nullptr;
    QAction* delete_ = nullptr;
    QAction* save_ = nullptr;
    QAction* import_ = nullptr;
    QAction* register_ = nullptr;
    QAction* relation_ = nullptr;
};

}  // namespace velview::viewer
