// The inspection panel: the state of the photo shown ("検査済", "指摘あり", "－") and its
// inspection comment with a history of recent comments. Every panel showing the same photo
// follows a change made in any of them.
#pragma once

#include <QWidget>

#include "data/inspection_rules.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QRadioButton;

namespace velview::viewer {

class InspectionPanel : public QWidget {
    Q_OBJECT
public:
    explicit InspectionPanel(QWidget* parent = nullptr);
    ~InspectionPanel() override;

    // Shows a photo's state and comment (-1: none).
    void ShowPhoto(int photo);
    int Photo() const { return photo_; }
    // Re-reads the state and comment (changed elsewhere).
    void Refresh();
    // The state a comment gives a "－" photo: "指摘あり" or "検査済".
    void SetCommentState(InspectionState state) { commentState_ = state; }
    // Clears the comment box (a new delivery).
    void ClearComment();
    // The panels of the confirmation and comparison windows keep the comment left behind
    // in their history when they move to another photo.
    void SetHistoryOnSwitch(bool on) { historyOnSwitch_ = on; }
    // The text in the comment box now.
    QString TypedComment() const;
    // A comment typed in another panel joins this panel's history unless it is there already.
    void AddToHistory(const QString& text);

    // The controls, also for tests.
    QRadioButton* StateButton(InspectionState state) const;
    QComboBox* CommentBox() const { return comment_; }
    const CommentHistory& History() const { return history_; }

signals:
    // A state or comment was changed in this panel.
    void InspectionChanged(int photo);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void StateClicked(int state);
    void CommentEdited(const QString& text);
    void ShowState();
    // The other panels showing the same photo follow this one.
    void Propagate();
    void FillHistoryItems();

    int photo_ = -1;
    InspectionState commentState_ = InspectionState::Findings;
    bool setting_ = false;
    bool historyOnSwitch_ = false;
    QButtonGroup* states_ = nullptr;
    QLabel* icon_ = nullptr;
    QComboBox* comment_ = nullptr;
    CommentHistory history_;
};

}  // namespace velview::viewer
