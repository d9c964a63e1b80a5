// The print commands of the main window: the photo list (settings dialog, printer dialog,
// pages with progress) and the inspection history and file-information tables.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class QWidget;

namespace velview {
class TEIControl;
}

namespace velview::viewer {

// The listed photos of `sequence` that are marked as print targets.
std::vector<int> PrintTargets(const std::vector<int>& sequence);

// "写真一覧印刷": the listed photos and the marked ones among them, the selected class's name
// and the construction-management file for the title choices.
void PrintPhotoList(QWidget* parent, TEIControl& control, const std::string& className, const std::vector<int>& listed,
                    const std::vector<int>& targets, const std::filesystem::path& constructionFile);

enum class TableKind { History, FileInfo };
// "検査履歴印刷" (the tree's filtered photos) and "ファイル情報印刷" (the listed photos).
void PrintInspectionTable(QWidget* parent, TEIControl& control, TableKind kind, const std::vector<int>& photos);

}  // namespace velview::viewer
