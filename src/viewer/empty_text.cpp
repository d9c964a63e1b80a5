#include "viewer/empty_text.h"

#include <QAbstractScrollArea>
#include <QPainter>

namespace velview::viewer {

void PaintEmptyText(QAbstractScrollArea* view, const QString& text) {
    if (text.isEmpty()) return;
    QPainter p(view->viewport());
    p.setPen(view->palette().color(QPalette::PlaceholderText));
    p.drawText(view->viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, text);
}

}  // namespace velview::viewer
