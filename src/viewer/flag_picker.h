// The 整理フラグ picker: ten boxes and the clear-with-filters switch, opened below the flag box
// in place of its list and closed by Enter or by leaving it.
#pragma once

#include <QFrame>
#include <array>
#include <functional>

class QCheckBox;

namespace velview::viewer {

class FlagPicker : public QFrame {
    Q_OBJECT
public:
    // `digits`: the digits checked at first ("1,3"); `clearToo`: the state of the switch.
    FlagPicker(const QString& digits, bool clearToo, QWidget* parent);
    // The checked digits as the flag box shows them, "(絞り込み無し)" for none.
    QString Text() const;
    bool ClearToo() const;
    // Called once when the picker closes.
    std::function<void()> onClose;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    std::array<QCheckBox*, 10> boxes_{};
    QCheckBox* clear_ = nullptr;
};

}  // namespace velview::viewer
