// "写真一覧印刷": the settings of the photo-list print with a live preview of its first page,
// the count of pages and photos, and the commands "印刷開始", "初期設定" and "閉 じ る".
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "print/footer_date.h"
#include "print/page_layout.h"
#include "print/photo_choice.h"
#include "print/print_items.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;

namespace velview::viewer {

class PrintPreview;

class IndexPrintDialog : public QDialog {
    Q_OBJECT
public:
    enum class Outcome { Start, Close, Discard };

    // `settings` are edited in place only when the dialog ends with "印刷開始" or "閉 じ る".
    IndexPrintDialog(TIdxPrinSet& settings, PrintSource source, int dtdType, std::vector<TitleChoice> titles,
                     const TPctInfoList& photos, const TPctStateList& states, QWidget* parent = nullptr);

    Outcome Result() const { return outcome_; }
    // The dialog's present state (for the print and for tests).
    const TIdxPrinSet& Current() const { return s_; }
    PrintTarget Target() const { return target_; }
    const std::vector<int>& Photos() const { return chosen_; }
    int Pages() const { return pages_; }
    FooterDate Date() const { return date_; }
    QString CountText() const;
    QPushButton* StartButton() const { return start_; }
    // The three footer date boxes (year, month, day).
    QLineEdit* DateBox(int i) const { return date_boxes_[i]; }
    // "初期設定" after its question.
    void ResetSettings();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    QWidget* LayoutTab();
    QWidget* PaperTab();
    QWidget* TitleTab();
    QWidget* ItemsTab();
    void Refresh();  // recount, refresh the controls' states, rebuild the preview
    void ShowValues();
    void CheckDate();
    void ShowCalendar();
    void Finish(Outcome o);

    TIdxPrinSet& stored_;
    TIdxPrinSet s_;
    PrintSource source_;
    int dtdType_;
    std::vector<TitleChoice> titles_;
    std::vector<PrintItem> items_;
    const TPctInfoList& photos_;
    const TPctStateList& states_;
    PrintTarget target_ = PrintTarget::All;
    std::vector<int> chosen_;
    int pages_ = 0;
    FooterDate date_;
    std::string dateBefore_[3];
    bool dateEntered_ = false;  // the focus is in one of the three date boxes
    std::string titleBefore_;
    Outcome outcome_ = Outcome::Discard;
    bool filling_ = false;

    PrintPreview* preview_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* start_ = nullptr;
    QSpinBox *columns_ = nullptr, *columnGap_ = nullptr, *rows_ = nullptr, *rowGap_ = nullptr;
    QRadioButton *down_ = nullptr, *across_ = nullptr, *marked_ = nullptr, *all_ = nullptr;
    QCheckBox *dai_ = nullptr, *ng_ = nullptr, *frq_ = nullptr, *frame_ = nullptr, *aspect_ = nullptr;
    QRadioButton *allPages_ = nullptr, *somePages_ = nullptr;
    QSpinBox *firstPage_ = nullptr, *lastPage_ = nullptr;
    QComboBox* paper_ = nullptr;
    QRadioButton *portrait_ = nullptr, *landscape_ = nullptr;
    QSpinBox* margins_[4] = {};
    QComboBox* titleRef_ = nullptr;
    QLineEdit* title_ = nullptr;
    QComboBox *titleFont_ = nullptr, *titleColour_ = nullptr;
    QSpinBox* titleSize_ = nullptr;
    QRadioButton* align_[3] = {};
    QCheckBox* titleEvery_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QCheckBox *printDate_ = nullptr, *printMark_ = nullptr;
    QLineEdit* date_boxes_[3] = {};
    QPushButton* calendar_ = nullptr;
};

// A combo box of the 16 basic colours with their swatches.
QComboBox* MakeColourCombo(QWidget* parent);

}  // namespace velview::viewer
