// The context menu of the photo list and the grid: inspection states, captions, sizes, photo
// order, print targets and saving the photo file.
#include <QAction>
#include <QMenu>

#include "data/pct_info.h"
#include "viewer/file_info_list.h"
#include "viewer/info_grid.h"
#include "viewer/main_window.h"

namespace velview::viewer {

void MainWindow::ShowListContextMenu(const QPoint& at) {
    QMenu menu(this);
    const bool listed = !sequence_.empty();
    const bool current = position_ >= 1 && position_ <= static_cast<int>(sequence_.size());
    menu.addAction(viewMode_ == 0 ? QStringLiteral("写真確認 (&C)") : QStringLiteral("写真確認(&C)"), this,
                   [this] { OpenConfirmation(position_); })
        ->setEnabled(current);
    menu.addAction(viewMode_ == 0 ? QStringLiteral("写真比較（&H)") : QStringLiteral("写真比較(&H)"), this,
                   &MainWindow::OpenComparison)
        ->setEnabled(current);
    menu.addSeparator();
    // States are set in the comparison's own panels while it is open.
    const bool states = listed && !Comparison();
    menu.addAction(QStringLiteral("「検査済」にする (&I)"), this,
                   [this] { SetInspectionState(InspectionState::Inspected, false); })
        ->setEnabled(states);
    menu.addAction(QStringLiteral("「指摘あり」にする (&U)"), this,
                   [this] { SetInspectionState(InspectionState::Findings, false); })
        ->setEnabled(states);
    menu.addAction(QStringLiteral("「－」にする (&N)"), this,
                   [this] { SetInspectionState(InspectionState::None, false); })
        ->setEnabled(states);
    QMenu* all = menu.addMenu(QStringLiteral("検査状態一括設定(&K)"));
    all->setEnabled(states && sequence_.size() > 1);
    all->addAction(QStringLiteral("全て「検査済」にする (&V)"), this,
                   [this] { SetInspectionState(InspectionState::Inspected, true); });
    all->addAction(QStringLiteral("全て「指摘あり」にする (&X)"), this,
                   [this] { SetInspectionState(InspectionState::Findings, true); });
    all->addAction(QStringLiteral("全て「－」にする (&E)"), this,
                   [this] { SetInspectionState(InspectionState::None, true); });
    menu.addSeparator();
    // Captions and sizes are no matter of the file information list.
    QMenu* titles = viewMode_ != 2 ? menu.addMenu(QStringLiteral("写真一覧タイトル切替(&T)")) : new QMenu(&menu);
    const QString titleCaptions[] = {QStringLiteral("ファイル名表示 (&F)"), QStringLiteral("写真タイトル表示 (&T)"),
                                     QStringLiteral("撮影箇所表示 (&K)")};
    for (int m = 1; m <= 3; ++m) {
        QAction* a = titles->addAction(titleCaptions[m - 1], this, [this, m] { SetCaptionMode(m); });
        a->setCheckable(true);
        a->setChecked(settings_.viewTitle == m);
    }
    QMenu* sizes = viewMode_ != 2 ? menu.addMenu(QStringLiteral("サイズ切替(&S)")) : new QMenu(&menu);
    const QString sizeCaptions[] = {QStringLiteral("写真サイズ小 (&S)"), QStringLiteral("写真サイズ中 (&M)"),
                                    QStringLiteral("写真サイズ大 (&L)"), QStringLiteral("写真4枚表示 (&4)")};
    for (int s = 1; s <= 4; ++s) {
        QAction* a = sizes->addAction(sizeCaptions[s - 1], this, [this, s] { SetListSize(s); });
        a->setCheckable(true);
        a->setChecked(settings_.viewStyle == s);
    }
    QMenu* sort = menu.addMenu(QStringLiteral("並べ替え(&N)"));
    const QString orderCaptions[] = {QStringLiteral("分類名順(&B)"), QStringLiteral("ファイル名順(&F)"),
                                     QStringLiteral("タイトル順(&T)"), QStringLiteral("撮影箇所順(&K)"),
                                     QStringLiteral("撮影年月日順(&N)")};
    for (int o = 1; o <= 5; ++o) {
        QAction* a =
            sort->addAction(orderCaptions[o - 1], this, [this, o] { SetPhotoOrder(static_cast<PhotoOrder>(o)); });
        a->setCheckable(true);
        a->setChecked(static_cast<int>(settings_.photoOrder.order) == o);
    }
    sort->addSeparator();
    sort->addAction(Action(Cmd::OrderUp));
    sort->addAction(Action(Cmd::OrderDown));
    menu.addSeparator();
    bool someUnmarked = false;
    for (int photo : sequence_) {
        const TPctSateItem* s = TPctStateList::Instance().Find(photo);
        if (!s || !s->IsPrintTarget()) someUnmarked = true;
    }
    if (someUnmarked || !listed)
        menu.addAction(QStringLiteral("全写真を印刷対象にする (&A)"), this, [this] { SetAllPrintTargets(true); })
            ->setEnabled(listed);
    else
        menu.addAction(QStringLiteral("全写真を印刷対象から解除 (&R)"), this, [this] { SetAllPrintTargets(false); });
    menu.addSeparator();
    const bool fileThere = position_ >= 1 && position_ <= static_cast<int>(sequence_.size()) &&
                           !PhotoPath(sequence_[static_cast<std::size_t>(position_ - 1)]).empty();
    if (viewMode_ == 1) {
        menu.addAction(QStringLiteral("一覧表示項目設定(&I)..."), this, &MainWindow::GridColumnSettings);
        menu.addAction(QStringLiteral("列幅の初期化(&S)"), this, [this] { grid_->ResetColumnWidths(); });
    }
    if (viewMode_ == 2)
        menu.addAction(QStringLiteral("列幅の初期化(&S)"), this, [this] { fileInfo_->ResetColumnWidths(); });
    menu.addAction(QStringLiteral("写真を任意フォルダに保存 (&D)..."), this, &MainWindow::SavePhotoFile)
        ->setEnabled(fileThere);
    menu.exec(at);
}

}  // namespace velview::viewer
