// How the viewer runs its modal dialogs and file choosers. By default a dialog's exec() and the
// platform's file dialogs; tests put runners in their place that answer as a user would.
#pragma once

#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace velview::viewer {

// Runs a modal dialog to its end and returns its result (QDialog::Accepted or Rejected).
using ModalRunner = std::function<int(QDialog& dialog)>;
void SetModalRunner(ModalRunner runner);
int RunModal(QDialog& dialog);

// The file the user chose, empty when cancelled. `save` asks for a file to write.
using FileChooser =
    std::function<QString(bool save, const QString& caption, const QString& start, const QString& filter)>;
void SetFileChooser(FileChooser chooser);
QString ChooseFileToOpen(QWidget* parent, const QString& caption, const QString& start, const QString& filter);
QString ChooseFileToSave(QWidget* parent, const QString& caption, const QString& start, const QString& filter);

}  // namespace velview::viewer
