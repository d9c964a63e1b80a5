#include "print/photo_page_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "print/print_fonts.h"

namespace velview::print {

namespace {

QColor Colour(int c) { return QColor(ColourRed(c), ColourGreen(c), ColourBlue(c)); }
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Point sizes are given for the device; a painter on a preview widget maps millimetres itself.
QFont FontForHeight(const std::string& name, double heightPx) {
    QFont f(PrintFontFamily(name));
    f.setPixelSize(std::max(1, static_cast<int>(heightPx + 0.5)));
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

void DrawPicture(QPainter& p, const QRectF& box, const QImage& img, bool stretch) {
    QRectF target = box;
    if (!stretch) {
        const double s = std::min(box.width() / img.width(), box.height() / img.height());
        const QSizeF size(img.width() * s, img.height() * s);
        target = QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                        size.height());
    }
    p.drawImage(target, img);
}

void DrawPlaceholder(QPainter& p, const QRectF& box, const std::vector<std::string>& lines, double lineHeightPx) {
    p.save();
    p.setPen(QPen(QColor(160, 160, 160), 0));
    p.drawRect(box);
    QString text;
    for (const std::string& l : lines) text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + Q(l);
    p.setFont(FontForHeight(
        kFooterDateFont,
        std::min(lineHeightPx, box.height() / static_cast<double>(std::max<std::size_t>(lines.size(), 1)))));
    p.setPen(QColor(96, 96, 96));
    p.drawText(box, Qt::AlignCenter, text);
    p.restore();
}

void DrawLines(QPainter& p, const QRectF& box, const std::vector<CellLine>& lines, double lineHeightPx) {
    if (lines.empty() || box.height() <= 0) return;
    p.fillRect(box, Qt::white);
    // Lines written from the top-left corner; all shrunk together when they would not fit.
    const double total = lineHeightPx * static_cast<double>(lines.size());
    const double h = total > box.height() ? lineHeightPx * box.height() / total : lineHeightPx;
    p.save();
    p.setClipRect(box);
    double y = box.top();
    for (const CellLine& line : lines) {
        const QFont f = FontForHeight(line.font, h);
        p.setFont(f);
        p.setPen(Colour(line.colour));
        const QString text = QFontMetricsF(f).elidedText(Q(line.text), Qt::ElideRight, box.width());
        p.drawText(QRectF(box.left(), y, box.width(), h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        y += h;
    }
    p.restore();
}

}  // namespace

void PaintFooterMark(QPainter& p, const QRectF& box) {
    // The program's own mark: its name in a rounded band, drawn as vectors at any size.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath band;
    band.addRoundedRect(box, box.height() * 0.3, box.height() * 0.3);
    p.fillPath(band, QColor(0x1F, 0x4E, 0x79));
    QFont f(PrintFontFamily(kFooterDateFont));
    f.setPixelSize(std::max(1, static_cast<int>(box.height() * 0.7)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, QStringLiteral("VelView"));
    p.restore();
}

void PaintPhotoPage(QPainter& p, const PageMapping& m, const PhotoPageLayout& L, const TIdxPrinSet& s,
                    const PhotoPageContent& content, PaintMode mode) {
    const bool preview = mode == PaintMode::Preview;
    if (preview) p.fillRect(m.Rect({0, 0, L.paperWidth, L.paperHeight}), Qt::white);
    if (!L.valid) return;
    // The title: one line in the title font at the top of the area.
    if (content.showTitle && !content.title.empty()) {
        const QRectF box = m.Rect(L.title);
        const QFont f = FontForHeight(s.TitlFonName, box.height());
        p.setFont(f);
        p.setPen(Colour(s.TtlFonColor));
        const Qt::Alignment h = s.TtlAlign == TitleAlign::Centre  ? Qt::AlignHCenter
                                : s.TtlAlign == TitleAlign::Right ? Qt::AlignRight
                                                                  : Qt::AlignLeft;
        p.drawText(box, h | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(f).elidedText(Q(content.title), Qt::ElideRight, box.width()));
    }
    const double lineHeightPx = kItemFontPt * kPointMm * m.pxPerMmY;
    const std::size_t used = std::min(content.cells.size(), L.cells.size());
    for (std::size_t k = 0; k < used; ++k) {
        const PhotoCell& cell = L.cells[k];
        const CellContent& c = content.cells[k];
        const QRectF photo = m.Rect(cell.photo);
        const bool hasText = cell.text.h > 0 && !c.lines.empty();
        if (preview) {
            p.fillRect(photo, QColor(255, 192, 192));
            if (hasText) p.fillRect(m.Rect(cell.text), QColor(192, 255, 255));
        } else {
            if (!c.picture.isNull())
                DrawPicture(p, photo, c.picture, s.PrnStretch);
            else
                DrawPlaceholder(p, photo, c.missing, lineHeightPx);
            if (hasText) DrawLines(p, m.Rect(cell.text), c.lines, lineHeightPx);
        }
        if (s.PrnWaku) {
            p.save();
            p.setPen(QPen(Qt::black, std::max(1.0, 0.2 * m.pxPerMmX)));
            p.setBrush(Qt::NoBrush);
            p.drawRect(m.Rect(cell.cell));
            p.restore();
        }
    }
    // The footer: the date right-aligned in its band, the mark at the right end.
    if (s.PrnDateDisable && !content.footerDate.empty()) {
        QFont f = FontForHeight(kFooterDateFont, L.dateHeight * m.pxPerMmY);
        // Each character 1.4 half-widths wide, as the footer has always been set.
        f.setStretch(140);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(m.Rect(L.date), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, Q(content.footerDate));
    }
    if (s.PrnMarkDisable) PaintFooterMark(p, m.Rect(L.mark));
}

}  // namespace velview::print
