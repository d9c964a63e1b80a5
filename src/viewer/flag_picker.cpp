#include "viewer/flag_picker.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>

#include "viewer/filter_panel.h"

namespace velview::viewer {

FlagPicker::FlagPicker(const QString& digits, bool clearToo, QWidget* parent) : QFrame(parent, Qt::Popup) {
    setWindowTitle(QStringLiteral("整理フラグ"));
    setFrameShape(QFrame::Box);
    auto* grid = new QGridLayout(this);
    for (int d = 0; d < 10; ++d) {
        boxes_[static_cast<std::size_t>(d)] = new QCheckBox(QString::number(d), this);
        boxes_[static_cast<std::size_t>(d)]->setChecked(digits.contains(QChar('0' + d)));
        grid->addWidget(boxes_[static_cast<std::size_t>(d)], d / 5, d % 5);
    }
    clear_ = new QCheckBox(QStringLiteral("絞込解除時に整理フラグもクリア"), this);
    clear_->setChecked(clearToo);
    grid->addWidget(clear_, 2, 0, 1, 5);
}

QString FlagPicker::Text() const {
    QStringList d;
    for (int i = 0; i < 10; ++i)
        if (boxes_[static_cast<std::size_t>(i)]->isChecked()) d << QString::number(i);
    return d.isEmpty() ? QString::fromUtf8(FilterPanel::kNoCondition) : d.join(',');
}

bool FlagPicker::ClearToo() const { return clear_->isChecked(); }

void FlagPicker::keyPressEvent(QKeyEvent* e) {
    if (e->key() >= Qt::Key_0 && e->key() <= Qt::Key_9) {
        QCheckBox* b = boxes_[static_cast<std::size_t>(e->key() - Qt::Key_0)];
        b->setChecked(!b->isChecked());
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        close();
        return;
    }
    QFrame::keyPressEvent(e);
}

void FlagPicker::hideEvent(QHideEvent* e) {
    QFrame::hideEvent(e);
    if (onClose) {
        auto f = std::move(onClose);
        onClose = nullptr;
        f();
    }
}

}  // namespace velview::viewer
