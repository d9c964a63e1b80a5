#include "viewer/viewer_settings.h"

#include <QStandardPaths>

#include "common/ext_registry.h"
#include "data/inspection_rules.h"
#include "viewer/qt_text.h"

namespace velview::viewer {

const char* const kMainWindowSection = "frmViewer";
const char* const kTreeSection = "StdInfoTree";

namespace {
// "Directory" lives under a key without the program name, shared by the programs of the suite.
TExtRegistry SharedStore() { return TExtRegistry("VelXmlViewer\\frmViewer", false); }
}  // namespace

std::string DocumentsFolder() {
    QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (d.isEmpty()) d = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    return S(d);
}

void MainWindowSettings::Load() {
    const TExtRegistry r(kMainWindowSection);
    viewStyle = r.ReadInteger("ViewStyle", 0);
    placementSaved = viewStyle != 0;
    if (viewStyle == 0) viewStyle = 2;
    leftWidth = r.ReadInteger("pnlITV", 269);
    // 0: not stored; the window then sizes them from the font and the cards in use.
    infoWidth = r.ReadInteger("pnlPIV", 0);
    listHeight = r.ReadInteger("pnlPB_H", 0);
    showDisplay = r.ReadBool("miVP", true);
    const int title = r.ReadInteger("ViewTitle", 2);
    if (title >= 1 && title <= 3) viewTitle = title;
    treeImportOrder = r.ReadBool("TVGetPctSort", true);
    treeAscending = r.ReadBool("TVUpSort", true);
    const int order = r.ReadInteger("PctSort", 1);
    photoOrder.order = static_cast<PhotoOrder>(order >= 1 && order <= 5 ? order : 1);
    photoOrder.ascending = r.ReadBool("PctUpSort", true);
    skoGrid = r.ReadBool("SkoGrid", true);
    showMark = r.ReadBool("ShowMark", true);
    fileInfoHints = r.ReadBool("ShowPctFileInfoHint", true);
    fileNameWidth = r.ReadInteger("pnlFileNameWidth", 260);
    commentState = CommentStateOf(r.ReadInteger("InpIspCmtSet", 2));
    picSaveDir = r.ReadString("PicSaveDir", DocumentsFolder());
    autoSaveInspection = r.ReadBool("AutoSaveInspection", true);
    directory = SharedStore().ReadString("Directory", DocumentsFolder());
}

void MainWindowSettings::Save() const {
    TExtRegistry r(kMainWindowSection);
    r.WriteInteger("ViewStyle", viewStyle);
    r.WriteInteger("pnlITV", leftWidth);
    r.WriteInteger("pnlPIV", infoWidth);
    r.WriteInteger("pnlPB_H", listHeight);
    r.WriteBool("miVP", showDisplay);
    r.WriteInteger("ViewTitle", viewTitle);
    r.WriteBool("TVGetPctSort", treeImportOrder);
    r.WriteBool("TVUpSort", treeAscending);
    r.WriteInteger("PctSort", static_cast<int>(photoOrder.order));
    r.WriteBool("PctUpSort", photoOrder.ascending);
    r.WriteBool("SkoGrid", skoGrid);
    r.WriteBool("ShowMark", showMark);
    r.WriteBool("ShowPctFileInfoHint", fileInfoHints);
    r.WriteInteger("InpIspCmtSet", static_cast<int>(commentState));
    r.WriteString("PicSaveDir", picSaveDir);
    r.WriteBool("AutoSaveInspection", autoSaveInspection);
    TExtRegistry shared = SharedStore();
    shared.WriteString("Directory", directory);
}

}  // namespace velview::viewer
