#include "viewer/dialog_runner.h"

#include <QDialog>
#include <QFileDialog>

namespace velview::viewer {
namespace {

ModalRunner& Runner() {
    static ModalRunner r;
    return r;
}

FileChooser& Chooser() {
    static FileChooser c;
    return c;
}

}  // namespace

void SetModalRunner(ModalRunner runner) { Runner() = std::move(runner); }

int RunModal(QDialog& dialog) { return Runner() ? Runner()(dialog) : dialog.exec(); }

void SetFileChooser(FileChooser chooser) { Chooser() = std::move(chooser); }

QString ChooseFileToOpen(QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
    if (Chooser()) return Chooser()(false, caption, start, filter);
    return QFileDialog::getOpenFileName(parent, caption, start, filter);
}

QString ChooseFileToSave(QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
    if (Chooser()) return Chooser()(true, caption, start, filter);
    return QFileDialog::getSaveFileName(parent, caption, start, filter);
}

}  // namespace velview::viewer
