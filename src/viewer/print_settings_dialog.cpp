#include "viewer/print_settings_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "print/photo_page_painter.h"
#include "print/print_fonts.h"
#include "viewer/qt_text.h"

namespace velview::viewer {

// The first page of the layout, tinted: a light yellow area, the white page, photo boxes of
// used cells light red and their text boxes light cyan.
class PrintPreview : public QWidget {
public:
    explicit PrintPreview(QWidget* parent) : QWidget(parent) { setFixedSize(300, 424); }
    void Show(const TIdxPrinSet& s, PhotoPageLayout layout, print::PhotoPageContent content) {
        s_ = s;
        layout_ = std::move(layout);
        content_ = std::move(content);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(255, 255, 224));
        if (layout_.paperWidth <= 0) return;
        const double margin = 8;
        const double scale =
            std::min((width() - 2 * margin) / layout_.paperWidth, (height() - 2 * margin) / layout_.paperHeight);
        print::PageMapping m;
        m.pxPerMmX = m.pxPerMmY = scale;
        m.originX = (width() - layout_.paperWidth * scale) / 2;
        m.originY = (height() - layout_.paperHeight * scale) / 2;
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(128, 128, 128));
        p.drawRect(m.Rect({0, 0, layout_.paperWidth, layout_.paperHeight}).adjusted(-1, -1, 0, 0));
        print::PaintPhotoPage(p, m, layout_, s_, content_, print::PaintMode::Preview);
    }

private:
    TIdxPrinSet s_;
    PhotoPageLayout layout_;
    print::PhotoPageContent content_;
};

QComboBox* MakeColourCombo(QWidget* parent) {
    auto* c = new QComboBox(parent);
    for (ColourRef colour : BasicColours()) {
        QPixmap swatch(14, 14);
        swatch.fill(QColor(ColourRed(colour), ColourGreen(colour), ColourBlue(colour)));
        c->addItem(QIcon(swatch), Q(ColourName(colour)), colour);
    }
    return c;
}

namespace {

QSpinBox* Spin(int lo, int hi, QWidget* parent) {
    auto* s = new QSpinBox(parent);
    s->setRange(lo, hi);
    return s;
}

QComboBox* FontCombo(QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->addItems(print::JapaneseFontFamilies());
    return c;
}

void Select(QComboBox* c, const QString& text) {
    int i = c->findText(text);
    if (i < 0) {
        c->addItem(text);
        i = c->count() - 1;
    }
    c->setCurrentIndex(i);
}

void SelectColour(QComboBox* c, ColourRef colour) {
    const int i = c->findData(colour);
    c->setCurrentIndex(i < 0 ? 0 : i);
}

QString Trimmed(const QString& s) { return s.trimmed(); }

}  // namespace

IndexPrintDialog::IndexPrintDialog(TIdxPrinSet& settings, PrintSource source, int dtdType,
                                   std::vector<TitleChoice> titles, const TPctInfoList& photos,
                                   const TPctStateList& states, QWidget* parent)
    : QDialog(parent),
      stored_(settings),
      s_(settings),
      source_(std::move(source)),
      dtdType_(dtdType),
      titles_(std::move(titles)),
      items_(PrintItems(dtdType)),
      photos_(photos),
      states_(states) {
    setWindowTitle(QStringLiteral("写真一覧印刷"));
    s_.items.resize(items_.size());
    target_ = InitialTarget(s_, source_);
    const QDate today = QDate::currentDate();
    date_ = {today.year(), today.month(), today.day()};
    Build();
    ShowValues();
    Refresh();
    setFixedSize(sizeHint());
}

void IndexPrintDialog::Build() {
    auto* top = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    top->addLayout(body);
    preview_ = new PrintPreview(this);
    body->addWidget(preview_, 0, Qt::AlignTop);
    tabs_ = new QTabWidget(this);
    tabs_->addTab(LayoutTab(), QStringLiteral("印刷設定"));
    tabs_->addTab(PaperTab(), QStringLiteral("用紙"));
    tabs_->addTab(TitleTab(), QStringLiteral("タイトル"));
    tabs_->addTab(ItemsTab(), QStringLiteral("表示項目"));
    body->addWidget(tabs_, 1);
    auto* bar = new QHBoxLayout;
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("count"));
    bar->addWidget(count_, 1);
    start_ = new QPushButton(QStringLiteral("印刷開始"), this);
    auto* reset = new QPushButton(QStringLiteral("初期設定"), this);
    auto* close = new QPushButton(QStringLiteral("閉 じ る"), this);
    reset->setObjectName(QStringLiteral("reset"));
    close->setObjectName(QStringLiteral("close"));
    start_->setDefault(true);
    for (QPushButton* b : {start_, reset, close}) bar->addWidget(b);
    top->addLayout(bar);
    connect(start_, &QPushButton::clicked, this, [this] { Finish(Outcome::Start); });
    connect(close, &QPushButton::clicked, this, [this] { Finish(Outcome::Close); });
    connect(reset, &QPushButton::clicked, this, [this] {
        if (AskYesNo(this, "設定を初期状態に戻します。\r\rよろしいですか?")) ResetSettings();
    });
}

QWidget* IndexPrintDialog::LayoutTab() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    auto* place = new QGroupBox(QStringLiteral(" 配置 "), w);
    auto* g = new QGridLayout(place);
    columns_ = Spin(1, 10, place);
    columnGap_ = Spin(0, 50, place);
    rows_ = Spin(1, 15, place);
    rowGap_ = Spin(0, 50, place);
    columns_->setObjectName(QStringLiteral("columns"));
    columnGap_->setObjectName(QStringLiteral("columnGap"));
    rows_->setObjectName(QStringLiteral("rows"));
    rowGap_->setObjectName(QStringLiteral("rowGap"));
    g->addWidget(new QLabel(QStringLiteral("列数："), place), 0, 0);
    g->addWidget(columns_, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("間隔："), place), 0, 2);
    g->addWidget(columnGap_, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("mm"), place), 0, 4);
    g->addWidget(new QLabel(QStringLiteral("段数："), place), 1, 0);
    g->addWidget(rows_, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("間隔："), place), 1, 2);
    g->addWidget(rowGap_, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("mm"), place), 1, 4);
    v->addWidget(place);
    auto* order = new QGroupBox(QStringLiteral(" 印刷方向 "), w);
    auto* oh = new QHBoxLayout(order);
    down_ = new QRadioButton(QStringLiteral("縦↓"), order);
    across_ = new QRadioButton(QStringLiteral("横→"), order);
    oh->addWidget(down_);
    oh->addWidget(across_);
    v->addWidget(order);
    auto* target = new QGroupBox(QStringLiteral(" 印刷の対象の設定 "), w);
    auto* tv = new QVBoxLayout(target);
    marked_ = new QRadioButton(QStringLiteral("選択された分類内でチェックが付いている写真"), target);
    all_ = new QRadioButton(QStringLiteral("選択された分類内の全写真"), target);
    dai_ = new QCheckBox(QStringLiteral("代表写真のみ印刷"), target);
    ng_ = new QCheckBox(QStringLiteral("指摘あり写真を印刷"), target);
    frq_ = new QCheckBox(QStringLiteral("提出頻度写真のみ印刷"), target);
    for (QWidget* x : {static_cast<QWidget*>(marked_), static_cast<QWidget*>(all_), static_cast<QWidget*>(dai_),
                       static_cast<QWidget*>(ng_), static_cast<QWidget*>(frq_)})
        tv->addWidget(x);
    v->addWidget(target);
    frame_ = new QCheckBox(QStringLiteral("写真枠を印刷"), w);
    aspect_ = new QCheckBox(QStringLiteral("写真の縦横比を保つ"), w);
    v->addWidget(frame_);
    v->addWidget(aspect_);
    auto* range = new QGroupBox(QStringLiteral(" 印刷範囲 "), w);
    auto* rg = new QGridLayout(range);
    allPages_ = new QRadioButton(QStringLiteral("すべて"), range);
    somePages_ = new QRadioButton(QStringLiteral("ページ指定"), range);
    firstPage_ = Spin(1, 1, range);
    lastPage_ = Spin(1, 1, range);
    firstPage_->setObjectName(QStringLiteral("firstPage"));
    lastPage_->setObjectName(QStringLiteral("lastPage"));
    rg->addWidget(allPages_, 0, 0);
    rg->addWidget(somePages_, 1, 0);
    rg->addWidget(new QLabel(QStringLiteral("開始："), range), 1, 1);
    rg->addWidget(firstPage_, 1, 2);
    rg->addWidget(new QLabel(QStringLiteral("終了："), range), 1, 3);
    rg->addWidget(lastPage_, 1, 4);
    v->addWidget(range);
    v->addStretch(1);

    const auto spin = [this](QSpinBox* b, int TIdxPrinSet::*field) {
        connect(b, &QSpinBox::valueChanged, this, [this, field](int value) {
            if (filling_) return;
            s_.*field = value;
            Refresh();
        });
    };
    spin(columns_, &TIdxPrinSet::RetuNum);
    spin(columnGap_, &TIdxPrinSet::RetuInt);
    spin(rows_, &TIdxPrinSet::GyoNum);
    spin(rowGap_, &TIdxPrinSet::GyoInt);
    const auto toggled = [this](QAbstractButton* b, auto apply) {
        connect(b, &QAbstractButton::toggled, this, [this, apply](bool on) {
            if (filling_) return;
            apply(on);
            ShowValues();
            Refresh();
        });
    };
    toggled(down_, [this](bool on) { s_.PrnHoko = on ? FillOrder::Down : FillOrder::Across; });
    toggled(marked_, [this](bool on) { target_ = on ? PrintTarget::Marked : PrintTarget::All; });
    toggled(dai_, [this](bool on) { SetRepresentativeOnly(s_, on); });
    toggled(frq_, [this](bool on) { SetFrequencyOnly(s_, on); });
    toggled(ng_, [this](bool on) { s_.PrnNGPctOnly = on; });
    toggled(frame_, [this](bool on) { s_.PrnWaku = on; });
    toggled(aspect_, [this](bool on) { s_.PrnStretch = !on; });
    toggled(somePages_, [this](bool on) {
        s_.PrnAllPage = !on;
        if (on)
            QMetaObject::invokeMethod(
                firstPage_, [this] { firstPage_->setFocus(); }, Qt::QueuedConnection);
    });
    connect(firstPage_, &QSpinBox::valueChanged, this, [this](int value) {
        if (filling_) return;
        SetRangeStart(s_, value, pages_);
        ShowValues();
        Refresh();
    });
    connect(lastPage_, &QSpinBox::valueChanged, this, [this](int value) {
        if (filling_) return;
        SetRangeEnd(s_, value, pages_);
        ShowValues();
        Refresh();
    });
    return w;
}

QWidget* IndexPrintDialog::PaperTab() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    auto* size = new QGroupBox(QStringLiteral("用紙サイズ"), w);
    auto* sh = new QHBoxLayout(size);
    paper_ = new QComboBox(size);
    for (const Paper& p : Papers()) paper_->addItem(QString::fromLatin1(p.name));
    sh->addWidget(paper_);
    v->addWidget(size);
    auto* orient = new QGroupBox(QStringLiteral("用紙の向き"), w);
    auto* oh = new QHBoxLayout(orient);
    portrait_ = new QRadioButton(QStringLiteral("縦"), orient);
    landscape_ = new QRadioButton(QStringLiteral("横"), orient);
    oh->addWidget(portrait_);
    oh->addWidget(landscape_);
    v->addWidget(orient);
    auto* margins = new QGroupBox(QStringLiteral(" 用紙余白 "), w);
    auto* mg = new QGridLayout(margins);
    const QString names[4] = {QStringLiteral("上余白"), QStringLiteral("下余白"), QStringLiteral("左余白"),
                              QStringLiteral("右余白")};
    int TIdxPrinSet::*fields[4] = {&TIdxPrinSet::MgnUp, &TIdxPrinSet::MgnDw, &TIdxPrinSet::MgnLf, &TIdxPrinSet::MgnRg};
    for (int i = 0; i < 4; ++i) {
        margins_[i] = Spin(0, 50, margins);
        mg->addWidget(new QLabel(names[i], margins), i, 0);
        mg->addWidget(margins_[i], i, 1);
        mg->addWidget(new QLabel(QStringLiteral("mm"), margins), i, 2);
        connect(margins_[i], &QSpinBox::valueChanged, this, [this, field = fields[i]](int value) {
            if (filling_) return;
            s_.*field = value;
            Refresh();
        });
    }
    v->addWidget(margins);
    v->addStretch(1);
    connect(paper_, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (filling_) return;
        s_.PaperSize = S(t);
        Refresh();
    });
    connect(landscape_, &QRadioButton::toggled, this, [this](bool on) {
        if (filling_) return;
        s_.PaperOrient = on ? 1 : 0;
        Refresh();
    });
    return w;
}

QWidget* IndexPrintDialog::TitleTab() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    auto* out = new QGroupBox(QStringLiteral(" 出力するタイトル "), w);
    auto* og = new QGridLayout(out);
    titleRef_ = new QComboBox(out);
    titleRef_->setObjectName(QStringLiteral("titleRef"));
    for (const TitleChoice& t : titles_) titleRef_->addItem(Q(t.label));
    title_ = new QLineEdit(out);
    title_->setMaxLength(80);
    title_->setObjectName(QStringLiteral("title"));
    og->addWidget(new QLabel(QStringLiteral("参照："), out), 0, 0);
    og->addWidget(titleRef_, 0, 1);
    og->addWidget(title_, 1, 0, 1, 2);
    v->addWidget(out);
    auto* font = new QGroupBox(QStringLiteral(" フォントの設定 "), w);
    auto* fg = new QGridLayout(font);
    titleFont_ = FontCombo(font);
    titleSize_ = Spin(8, 72, font);
    titleColour_ = MakeColourCombo(font);
    fg->addWidget(new QLabel(QStringLiteral("種類："), font), 0, 0);
    fg->addWidget(titleFont_, 0, 1);
    fg->addWidget(new QLabel(QStringLiteral("サイズ："), font), 1, 0);
    fg->addWidget(titleSize_, 1, 1);
    fg->addWidget(new QLabel(QStringLiteral("色："), font), 2, 0);
    fg->addWidget(titleColour_, 2, 1);
    v->addWidget(font);
    auto* pos = new QGroupBox(QStringLiteral("出力位置"), w);
    auto* ph = new QHBoxLayout(pos);
    const QString aligns[3] = {QStringLiteral("左"), QStringLiteral("中"), QStringLiteral("右")};
    for (int i = 0; i < 3; ++i) {
        align_[i] = new QRadioButton(aligns[i], pos);
        ph->addWidget(align_[i]);
        connect(align_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (filling_ || !on) return;
            s_.TtlAlign = static_cast<TitleAlign>(i);
            Refresh();
        });
    }
    v->addWidget(pos);
    titleEvery_ = new QCheckBox(QStringLiteral("２ページ以降にもタイトルを出力"), w);
    v->addWidget(titleEvery_);
    v->addStretch(1);

    connect(titleRef_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (filling_ || i < 0) return;
        s_.TtlSansyo = i;
        if (i > 0 && i < static_cast<int>(titles_.size())) {
            s_.Titl = LimitTitle(titles_[static_cast<std::size_t>(i)].value);
            titleBefore_ = s_.Titl;
            ShowValues();
        }
        Refresh();
    });
    connect(title_, &QLineEdit::textEdited, this, [this](const QString& t) {
        s_.Titl = S(t);
        // Typing a title of one's own lets go of the chosen reference.
        if (Trimmed(t) != Trimmed(Q(titleBefore_)) && titleRef_->currentIndex() != 0) {
            s_.TtlSansyo = 0;
            filling_ = true;
            titleRef_->setCurrentIndex(0);
            filling_ = false;
        }
        Refresh();
    });
    connect(title_, &QLineEdit::returnPressed, this, [this] {
        s_.Titl = S(title_->text());
        Refresh();
    });
    connect(titleFont_, &QComboBox::currentTextChanged, this, [this](const QString& f) {
        if (filling_) return;
        s_.TitlFonName = S(f);
        Refresh();
    });
    connect(titleSize_, &QSpinBox::valueChanged, this, [this](int value) {
        if (filling_) return;
        s_.TtlFonSize = value;
        Refresh();
    });
    connect(titleColour_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (filling_) return;
        s_.TtlFonColor = titleColour_->currentData().toInt();
        Refresh();
    });
    connect(titleEvery_, &QCheckBox::toggled, this, [this](bool on) {
        if (filling_) return;
        s_.Ttl2Out = on;
        Refresh();
    });
    return w;
}

QWidget* IndexPrintDialog::ItemsTab() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    grid_ = new QTableWidget(static_cast<int>(items_.size()), 3, w);
    grid_->setObjectName(QStringLiteral("items"));
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("印刷項目"), QStringLiteral("文字色"), QStringLiteral("フォント名")});
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    for (int r = 0; r < static_cast<int>(items_.size()); ++r) {
        auto* item = new QTableWidgetItem(Q(items_[static_cast<std::size_t>(r)].label));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        grid_->setItem(r, 0, item);
        QComboBox* colour = MakeColourCombo(grid_);
        QComboBox* font = FontCombo(grid_);
        grid_->setCellWidget(r, 1, colour);
        grid_->setCellWidget(r, 2, font);
        const std::size_t i = static_cast<std::size_t>(r);
        connect(colour, &QComboBox::currentIndexChanged, this, [this, i, colour](int) {
            if (filling_) return;
            s_.items[i].colour = colour->currentData().toInt();
            Refresh();
        });
        connect(font, &QComboBox::currentTextChanged, this, [this, i](const QString& f) {
            if (filling_) return;
            s_.items[i].font = S(f);
            Refresh();
        });
    }
    grid_->resizeColumnsToContents();
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || item->column() != 0) return;
        s_.items[static_cast<std::size_t>(item->row())].selected = item->checkState() == Qt::Checked;
        Refresh();
    });
    v->addWidget(grid_, 1);
    auto* all = new QPushButton(QStringLiteral("全選択"), w);
    all->setObjectName(QStringLiteral("selectAll"));
    connect(all, &QPushButton::clicked, this, [this] {
        for (PrintItemStyle& i : s_.items) i.selected = true;
        ShowValues();
        Refresh();
    });
    v->addWidget(all, 0, Qt::AlignLeft);
    auto* footer = new QGroupBox(QStringLiteral(" フッターの設定 "), w);
    auto* fg = new QGridLayout(footer);
    printDate_ = new QCheckBox(QStringLiteral("日付を印刷する"), footer);
    fg->addWidget(printDate_, 0, 0, 1, 7);
    const QString units[3] = {QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日")};
    const char* names[3] = {"year", "month", "day"};
    for (int i = 0; i < 3; ++i) {
        date_boxes_[i] = new QLineEdit(footer);
        date_boxes_[i]->setObjectName(QString::fromLatin1(names[i]));
        date_boxes_[i]->setMaxLength(i == 0 ? 4 : 2);
        date_boxes_[i]->setFixedWidth(i == 0 ? 56 : 36);
        date_boxes_[i]->installEventFilter(this);
        fg->addWidget(date_boxes_[i], 1, i * 2);
        fg->addWidget(new QLabel(units[i], footer), 1, i * 2 + 1);
    }
    calendar_ = new QPushButton(QStringLiteral("カレンダー表示"), footer);
    fg->addWidget(calendar_, 1, 6);
    printMark_ = new QCheckBox(QStringLiteral("マークを印刷する"), footer);
    fg->addWidget(printMark_, 2, 0, 1, 7);
    v->addWidget(footer);
    connect(printDate_, &QCheckBox::toggled, this, [this](bool on) {
        if (filling_) return;
        s_.PrnDateDisable = on;
        ShowValues();
        Refresh();
    });
    connect(printMark_, &QCheckBox::toggled, this, [this](bool on) {
        if (filling_) return;
        s_.PrnMarkDisable = on;
        Refresh();
    });
    connect(calendar_, &QPushButton::clicked, this, &IndexPrintDialog::ShowCalendar);
    return w;
}

bool IndexPrintDialog::eventFilter(QObject* watched, QEvent* event) {
    const auto isBox = [this](QObject* o) { return o == date_boxes_[0] || o == date_boxes_[1] || o == date_boxes_[2]; };
    if (isBox(watched) && event->type() == QEvent::FocusIn) {
        // Entering the three boxes from elsewhere: what they held is what an error puts back.
        if (!dateEntered_)
            for (int i = 0; i < 3; ++i) dateBefore_[i] = S(date_boxes_[i]->text());
        dateEntered_ = true;
    } else if (isBox(watched) && event->type() == QEvent::FocusOut) {
        QMetaObject::invokeMethod(
            this,
            [this, isBox] {
                if (dateEntered_ && !isBox(QApplication::focusWidget())) {
                    dateEntered_ = false;
                    CheckDate();
                }
            },
            Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void IndexPrintDialog::CheckDate() {
    const FooterDateInput in =
        ParseFooterDate(S(date_boxes_[0]->text()), S(date_boxes_[1]->text()), S(date_boxes_[2]->text()));
    if (!in.valid) {
        Warning(this, "日時の入力に誤りがあります。");
        for (int i = 0; i < 3; ++i) date_boxes_[i]->setText(Q(dateBefore_[i]));
        date_boxes_[0]->setFocus();
        return;
    }
    date_ = in.date;
    ShowValues();
    Refresh();
}

void IndexPrintDialog::ShowCalendar() {
    QDialog popup(this, Qt::Popup);
    auto* layout = new QVBoxLayout(&popup);
    layout->setContentsMargins(1, 1, 1, 1);
    auto* cal = new QCalendarWidget(&popup);
    cal->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    const QDate shown = date_.Empty() ? QDate::currentDate() : QDate(date_.year, date_.month, date_.day);
    cal->setSelectedDate(shown);
    if (auto* prev = cal->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
        prev->setToolTip(QStringLiteral("先月"));
    if (auto* next = cal->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
        next->setToolTip(QStringLiteral("来月"));
    layout->addWidget(cal);
    connect(cal, &QCalendarWidget::clicked, &popup, [&](const QDate& d) {
        date_ = {d.year(), d.month(), d.day()};
        popup.accept();
    });
    popup.adjustSize();
    // Just below the button, moved up or left to stay on the screen.
    QPoint at = calendar_->mapToGlobal(QPoint(0, calendar_->height()));
    if (const QScreen* screen = calendar_->screen()) {
        const QRect area = screen->availableGeometry();
        if (at.x() + popup.width() > area.right()) at.setX(area.right() - popup.width());
        if (at.y() + popup.height() > area.bottom()) at.setY(calendar_->mapToGlobal(QPoint(0, 0)).y() - popup.height());
    }
    popup.move(at);
    if (popup.exec() == QDialog::Accepted) {
        ShowValues();
        Refresh();
    }
}

void IndexPrintDialog::ShowValues() {
    filling_ = true;
    columns_->setValue(s_.RetuNum);
    columnGap_->setValue(s_.RetuInt);
    rows_->setValue(s_.GyoNum);
    rowGap_->setValue(s_.GyoInt);
    (s_.PrnHoko == FillOrder::Down ? down_ : across_)->setChecked(true);
    (target_ == PrintTarget::Marked ? marked_ : all_)->setChecked(true);
    dai_->setChecked(s_.PrnDaiPctOnly);
    ng_->setChecked(s_.PrnNGPctOnly);
    frq_->setChecked(s_.PrnFrqPctOnly);
    frame_->setChecked(s_.PrnWaku);
    aspect_->setChecked(!s_.PrnStretch);
    (s_.PrnAllPage ? allPages_ : somePages_)->setChecked(true);
    Select(paper_, QString::fromStdString(s_.PaperSize));
    (s_.PaperOrient == 1 ? landscape_ : portrait_)->setChecked(true);
    const int margins[4] = {s_.MgnUp, s_.MgnDw, s_.MgnLf, s_.MgnRg};
    for (int i = 0; i < 4; ++i) margins_[i]->setValue(margins[i]);
    titleRef_->setCurrentIndex(std::clamp(s_.TtlSansyo, 0, titleRef_->count() - 1));
    if (title_->text() != Q(s_.Titl)) title_->setText(Q(s_.Titl));
    Select(titleFont_, Q(s_.TitlFonName));
    titleSize_->setValue(s_.TtlFonSize);
    SelectColour(titleColour_, s_.TtlFonColor);
    align_[std::clamp(static_cast<int>(s_.TtlAlign), 0, 2)]->setChecked(true);
    titleEvery_->setChecked(s_.Ttl2Out);
    for (int r = 0; r < grid_->rowCount(); ++r) {
        const PrintItemStyle& item = s_.items[static_cast<std::size_t>(r)];
        grid_->item(r, 0)->setCheckState(item.selected ? Qt::Checked : Qt::Unchecked);
        SelectColour(static_cast<QComboBox*>(grid_->cellWidget(r, 1)), item.colour);
        Select(static_cast<QComboBox*>(grid_->cellWidget(r, 2)), Q(item.font));
    }
    printDate_->setChecked(s_.PrnDateDisable);
    printMark_->setChecked(s_.PrnMarkDisable);
    std::string y, m, d;
    FooterDateTexts(date_, y, m, d);
    date_boxes_[0]->setText(Q(y));
    date_boxes_[1]->setText(Q(m));
    date_boxes_[2]->setText(Q(d));
    filling_ = false;
}

QString IndexPrintDialog::CountText() const {
    return QStringLiteral("印刷頁数 %1頁 （写真枚数 %2枚）").arg(pages_).arg(chosen_.size());
}

void IndexPrintDialog::Refresh() {
    const int selected = static_cast<int>(
        std::count_if(s_.items.begin(), s_.items.end(), [](const PrintItemStyle& i) { return i.selected; }));
    PhotoPageLayout layout = LayoutPhotoPage(s_, selected);
    chosen_ = ChoosePrintPhotos(source_, target_, s_, dtdType_, photos_, states_);
    pages_ = layout.valid ? PageCount(static_cast<int>(chosen_.size()), layout.PerPage()) : 0;
    // The range boxes follow the page count.
    filling_ = true;
    for (QSpinBox* b : {firstPage_, lastPage_}) b->setMaximum(std::max(pages_, 1));
    if (pages_ > 0) {
        if (s_.PrnEdPage > pages_) SetRangeEnd(s_, pages_, pages_);
        firstPage_->setValue(s_.PrnStPage);
        lastPage_->setValue(s_.PrnEdPage);
    }
    filling_ = false;
    firstPage_->setEnabled(!s_.PrnAllPage);
    lastPage_->setEnabled(!s_.PrnAllPage);
    marked_->setEnabled(TargetAvailable(PrintTarget::Marked, source_));
    all_->setEnabled(TargetAvailable(PrintTarget::All, source_));
    const PrintFilterState f = FilterStateFor(dtdType_);
    dai_->setEnabled(f.representativeEnabled);
    frq_->setVisible(f.frequencyShown);
    for (QLineEdit* b : date_boxes_) b->setEnabled(s_.PrnDateDisable);
    calendar_->setEnabled(s_.PrnDateDisable);
    QString count = CountText();
    if (!layout.valid) count += QStringLiteral("  ") + Q(layout.problem);
    count_->setText(count);
    start_->setEnabled(pages_ >= 1);

    print::PhotoPageContent content;
    content.title = s_.Titl;
    content.footerDate = s_.PrnDateDisable ? FooterDateText(date_.year, date_.month, date_.day) : std::string();
    const int used = std::min(static_cast<int>(chosen_.size()), layout.PerPage());
    for (int k = 0; k < used; ++k) {
        print::CellContent cell;
        cell.lines.resize(static_cast<std::size_t>(selected));
        content.cells.push_back(std::move(cell));
    }
    preview_->Show(s_, std::move(layout), std::move(content));
}

void IndexPrintDialog::ResetSettings() {
    s_.Reset();
    const QDate today = QDate::currentDate();
    date_ = {today.year(), today.month(), today.day()};
    Refresh();  // the page count for the range
    s_.PrnStPage = 1;
    s_.PrnEdPage = std::max(pages_, 1);
    ShowValues();
    Refresh();
}

void IndexPrintDialog::Finish(Outcome o) {
    outcome_ = o;
    stored_ = s_;
    accept();
}

}  // namespace velview::viewer
