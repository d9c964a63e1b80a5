// The short text an empty list or grid shows in its middle, saying why it is empty.
#pragma once

#include <QString>

class QAbstractScrollArea;

namespace velview::viewer {

// Paints `text` in the middle of the view's viewport (nothing for an empty text); called from
// the view's paintEvent when it has no rows.
void PaintEmptyText(QAbstractScrollArea* view, const QString& text);

}  // namespace velview::viewer
