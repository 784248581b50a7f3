/*
 * The report preview window: a toolbar of actions, a side tab with thumbnails and search, and a
 * scrolled page view. The host opens it on a store that may still be filling. Open hooks
 * OnPageFinished, each finished page adds a thumbnail, ProcessMessages pumps the event loop
 * between records, and GenerationFinished enables printing, saving and PDF. Loading a saved file
 * switches store_ from the host's store to ownStore_, after which printing replays the stored
 * pages. current_ is the zero-based page shown, or -1 for none.
 */
#include "report/window/report_preview_form.h"

#include <QAction>
#include <chrono>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/exceptions.h"
#include "core/text.h"
#include "report/page_painter.h"
#include "core/dialogs.h"
#include "report/window/report_page_view.h"
#include "report/window/report_printing.h"
#include "ui/qt_text.h"

namespace nota {

namespace {

// The report title is appended after a colon; an empty title leaves the base caption alone.
QString WindowTitle(const QString& reportTitle) {
    const QString base = QString::fromUtf8("Visualização do Relatório");
    return reportTitle.isEmpty() ? base : base + QStringLiteral(" : ") + reportTitle;
}
constexpr int kThumbWidth = 110;

// Draws each thumbnail when the list paints it, so a long report costs
// nothing for the pages nobody scrolls to.
class ThumbnailDelegate : public QStyledItemDelegate {
public:
    // Holds the address of the form's store_ pointer rather than a store, so thumbnails follow
    // whichever store the form shows after a load.
    ThumbnailDelegate(TRptPageStore* const* store, QObject* parent) : QStyledItemDelegate(parent), store_(store) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // The sheet plus 12 pixels across, and 26 down for the page number.
        return QSize(kThumbWidth + 12, ThumbHeight() + 26);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const TRptPageStore* store = *store_;
        if (store == nullptr) return;
        int page = index.row();
        QRect cell = option.rect;
        bool selected = option.state & QStyle::State_Selected;
        if (selected) painter->fillRect(cell, option.palette.highlight());
        QRect sheet(cell.left() + (cell.width() - kThumbWidth) / 2, cell.top() + 4, kThumbWidth, ThumbHeight());
        painter->fillRect(sheet, Qt::white);
        // A row whose page is not finished yet shows a blank sheet.
        if (page < store->FinishedCount()) {
            painter->save();
            painter->translate(sheet.topLeft());
            painter->setClipRect(QRect(QPoint(0, 0), sheet.size()));
            // Pixels per inch chosen so the page width fills the thumbnail: width 2100 gives 110 ×
            // 254 / 2100 ≈ 13.3.
            PaintReportPage(*painter, *store, page, kThumbWidth * 254.0 / store->PaperWidth);
            painter->restore();
        }
        painter->setPen(Qt::darkGray);
        painter->drawRect(sheet.adjusted(0, 0, -1, -1));
        painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        // Rows are zero-based; the caption is one-based.
        painter->drawText(QRect(cell.left(), sheet.bottom() + 2, cell.width(), 20), Qt::AlignHCenter | Qt::AlignTop,
                          QString::number(page + 1));
    }

private:
    int ThumbHeight() const {
        const TRptPageStore* store = *store_;
        // Without a usable paper width the sheet is drawn at 3:2, that is 165 pixels tall.
        if (store == nullptr || store->PaperWidth <= 0) return kThumbWidth * 3 / 2;
        // Keeps the paper's proportions: 2100 by 2970 gives 155 pixels.
        return static_cast<int>(kThumbWidth * double(store->PaperLength) / store->PaperWidth);
    }
    TRptPageStore* const* store_;
};

}  // namespace

// Order matters: the toolbar uses the actions, and the title label exists only after
// CreateStatusBar.
TReportPreviewForm::TReportPreviewForm(TBandReport* report, IDialogService* dialogs, QWidget* parent)
    : QMainWindow(parent),
      report_(report),
      dialogs_(dialogs) {
    setObjectName("ReportPreviewForm");
    QString title = report_ != nullptr ? ToQString(report_->ReportTitle) : QString();
    setWindowTitle(WindowTitle(title));
    CreateActions();
    CreateToolBar();
    CreatePanels();
    CreateStatusBar();
    titleLabel_->setText(title);
    if (report_ != nullptr) {
        if (report_->PrevFormStyle == fsStayOnTop) setWindowFlag(Qt::WindowStaysOnTopHint, true);
        resize(report_->PreviewWidth, report_->PreviewHeight);
        zoomMode_ = report_->PrevInitialZoom == pzZoomToFit     ? ZoomMode::Fit
                    : report_->PrevInitialZoom == pzZoomToWidth ? ZoomMode::Width
                                                                : ZoomMode::Other;
        // The percentage is held at 1–300, giving 0.01–3.0; SetZoom then raises anything below
        // 0.05.
        otherZoom_ = std::clamp(report_->Zoom, 1, 300) / 100.0;
        // Once the thumbnail tab is removed, AddThumbnail adds nothing.
        if (!report_->PrevShowThumbs) tabs_->removeTab(tabs_->indexOf(thumbs_->parentWidget()));
        if (!report_->PrevShowSearch) {
            tabs_->removeTab(tabs_->indexOf(searchBox_->parentWidget()));
            // With no search tab, the Find action is hidden as well.
            find_->setVisible(false);
        }
        if (tabs_->count() == 0) tabs_->hide();
    } else {
        resize(500, 500);
    }
    (zoomMode_ == ZoomMode::Fit ? zoomFit_ : zoomMode_ == ZoomMode::Width ? zoomWidth_ : zoom100_)->setChecked(true);
    // Printing, saving and PDF wait for GenerationFinished or a load. Load is enabled only while
    // no store is open.
    EnableFinishedActions(false);
    UpdateNavigation();
}

TReportPreviewForm::~TReportPreviewForm() {
    // Detaches the host store's callbacks so it does not call into a destroyed window. ownStore_
    // is destroyed with the form and needs nothing.
    if (store_ != nullptr && store_ != &ownStore_) {
        store_->OnPageFinished = nullptr;
        store_->OnFinished = nullptr;
    }
}

void TReportPreviewForm::CreateActions() {
    QStyle* st = style();
    // Every action is parented to the form, which deletes it.
    auto make = [this](const QString& text, const QString& hint, const QIcon& icon = QIcon()) {
        auto* a = new QAction(icon, text, this);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        return a;
    };
    zoomFit_ = make(QStringLiteral("Inteira"), QString::fromUtf8("Página inteira na janela"));
    zoomWidth_ = make(QStringLiteral("Largura"), QString::fromUtf8("Largura da página na janela"));
    zoom100_ = make(QStringLiteral("100%"), QStringLiteral("Tamanho real (100%)"));
    zoomGroup_ = new QActionGroup(this);
    // Exactly one zoom action is checked at a time.
    zoomGroup_->setExclusive(true);
    for (QAction* a : {zoomFit_, zoomWidth_, zoom100_}) {
        a->setCheckable(true);
        zoomGroup_->addAction(a);
    }
    first_ = make(QStringLiteral("Primeira"), QString::fromUtf8("Primeira página"),
                  st->standardIcon(QStyle::SP_MediaSkipBackward));
    prior_ = make(QStringLiteral("Anterior"), QString::fromUtf8("Página anterior"),
                  st->standardIcon(QStyle::SP_MediaSeekBackward));
    next_ = make(QString::fromUtf8("Próxima"), QString::fromUtf8("Próxima página"),
                 st->standardIcon(QStyle::SP_MediaSeekForward));
    last_ = make(QString::fromUtf8("Última"), QString::fromUtf8("Última página"),
                 st->standardIcon(QStyle::SP_MediaSkipForward));
    goTo_ = make(QStringLiteral("Ir para..."), QString::fromUtf8("Ir para a página"));
    find_ = make(QStringLiteral("Localizar"), QStringLiteral("Localizar texto"),
                 st->standardIcon(QStyle::SP_FileDialogContentsView));
    setup_ = make(QStringLiteral("Impressora..."), QStringLiteral("Configurar a impressora"));
    print_ = make(QStringLiteral("Imprimir"), QString::fromUtf8("Imprimir o relatório"));
    save_ = make(QStringLiteral("Salvar"), QString::fromUtf8("Salvar o relatório"),
                 st->standardIcon(QStyle::SP_DialogSaveButton));
    load_ = make(QStringLiteral("Abrir"), QString::fromUtf8("Abrir um relatório salvo"),
                 st->standardIcon(QStyle::SP_DialogOpenButton));
    pdf_ = make(QStringLiteral("PDF"), QStringLiteral("Salvar como PDF"));
    close_ = make(QStringLiteral("&Fechar"), QString::fromUtf8("Fechar a visualização"),
                  st->standardIcon(QStyle::SP_DialogCloseButton));

    connect(zoomFit_, &QAction::triggered, this, &TReportPreviewForm::ZoomToFit);
    connect(zoomWidth_, &QAction::triggered, this, &TReportPreviewForm::ZoomToWidth);
    connect(zoom100_, &QAction::triggered, this, &TReportPreviewForm::Zoom100);
    connect(first_, &QAction::triggered, this, &TReportPreviewForm::FirstPage);
    connect(prior_, &QAction::triggered, this, &TReportPreviewForm::PriorPage);
    connect(next_, &QAction::triggered, this, &TReportPreviewForm::NextPage);
    connect(last_, &QAction::triggered, this, &TReportPreviewForm::LastPage);
    connect(goTo_, &QAction::triggered, this, &TReportPreviewForm::GoToPage);
    connect(find_, &QAction::triggered, this, &TReportPreviewForm::FindText);
    connect(setup_, &QAction::triggered, this, &TReportPreviewForm::PrinterSetup);
    connect(print_, &QAction::triggered, this, &TReportPreviewForm::PrintReport);
    connect(save_, &QAction::triggered, this, &TReportPreviewForm::SaveReport);
    connect(load_, &QAction::triggered, this, &TReportPreviewForm::LoadReport);
    connect(pdf_, &QAction::triggered, this, &TReportPreviewForm::SaveAsPdf);
    // Closing goes through closeEvent, which also ends WaitUntilClosed.
    connect(close_, &QAction::triggered, this, &QWidget::close);
}

void TReportPreviewForm::CreateToolBar() {
    QToolBar* bar = bar_ = addToolBar(QString::fromUtf8("Visualização"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addActions({zoomFit_, zoomWidth_, zoom100_});
    bar->addSeparator();
    bar->addActions({first_, prior_, next_, last_, goTo_, find_});
    bar->addSeparator();
    bar->addActions({setup_, print_});
    bar->addSeparator();
    bar->addActions({save_, load_, pdf_});
    bar->addSeparator();
    bar->addAction(close_);
}

// Captions beside the icons when the window is wide enough for all of them;
// otherwise only the icons (the captions stay as hints), so that no button
// ends up hidden behind the toolbar's overflow.
void TReportPreviewForm::FitToolBar() {
    if (bar_ == nullptr) return;
    // Restores captions first, so sizeHint measures the widest form of the bar.
    bar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (bar_->sizeHint().width() > width()) bar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

// Where no window manager honours "maximised" the window would keep its
// design size; it takes the screen's available area itself.
void TReportPreviewForm::FillAvailableScreen() {
    // Falls back to the primary screen before the window has been placed on one.
    QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (s == nullptr) return;
    setGeometry(s->availableGeometry());
}

void TReportPreviewForm::CreatePanels() {
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    tabs_ = new QTabWidget(splitter);

    auto* thumbPage = new QWidget;
    auto* thumbLayout = new QVBoxLayout(thumbPage);
    thumbLayout->setContentsMargins(2, 2, 2, 2);
    thumbs_ = new QListWidget(thumbPage);
    thumbs_->setUniformItemSizes(true);
    thumbs_->setSpacing(2);
    // Given the address of store_, so it sees the store change on load.
    thumbs_->setItemDelegate(new ThumbnailDelegate(&store_, thumbs_));
    thumbLayout->addWidget(thumbs_);
    tabs_->addTab(thumbPage, QStringLiteral("Páginas"));
    // Rows are zero-based and ShowPage is one-based. The current_ test skips the row that ShowPage
    // itself selected.
    connect(thumbs_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != current_) ShowPage(row + 1);
    });

    auto* searchPage = new QWidget;
    auto* searchLayout = new QVBoxLayout(searchPage);
    searchLayout->setContentsMargins(2, 2, 2, 2);
    searchLayout->addWidget(new QLabel(QStringLiteral("Texto a localizar"), searchPage));
    searchBox_ = new QLineEdit(searchPage);
    searchLayout->addWidget(searchBox_);
    results_ = new QListWidget(searchPage);
    searchLayout->addWidget(results_);
    tabs_->addTab(searchPage, QStringLiteral("Localizar"));
    // The search runs only when Enter is pressed, not on each keystroke.
    connect(searchBox_, &QLineEdit::returnPressed, this, [this] { Search(searchBox_->text()); });
    connect(results_, &QListWidget::currentRowChanged, this, &TReportPreviewForm::ShowSearchResult);

    scroll_ = new QScrollArea(splitter);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new TReportPageView;
    scroll_->setWidget(view_);
    // The view keeps the fixed size it sets itself; the scroll area only scrolls it.
    scroll_->setWidgetResizable(false);
    // Filters on the scroll area and its viewport let HandleKey see arrows and page keys before
    // the scroll area consumes them.
    scroll_->installEventFilter(this);
    scroll_->viewport()->installEventFilter(this);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({150, 800});
    setCentralWidget(splitter);
}

void TReportPreviewForm::CreateStatusBar() {
    progressLabel_ = new QLabel;
    progressLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    progressLabel_->setMinimumWidth(60);
    pageLabel_ = new QLabel;
    pageLabel_->setMinimumWidth(120);
    titleLabel_ = new QLabel;
    statusBar()->addWidget(progressLabel_);
    statusBar()->addWidget(pageLabel_);
    // The title label takes the spare width of the status bar.
    statusBar()->addWidget(titleLabel_, 1);
    statusBar()->setSizeGripEnabled(false);
}

QPrinter& TReportPreviewForm::Printer() {
    // Created on first use and set up from the store then. ResetToStore drops it, so a loaded
    // report's settings apply next time.
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (store_ != nullptr) ConfigurePrinter(*printer_, *store_);
    }
    return *printer_;
}

// ---- the host side: opened before the pages exist ----

void TReportPreviewForm::Open(TRptPageStore& store) {
    store_ = &store;
    // Each finished page now reaches PageFinished while generation continues.
    store.OnPageFinished = [this](int index) { PageFinished(index); };
    finished_ = false;
    // Pages finished before the window opened have their thumbnails too.
    thumbs_->clear();
    for (int i = 0; i < store.FinishedCount(); ++i) AddThumbnail(i);
    if (report_ != nullptr && report_->PreviewInitialState == wsMaximized) {
        FillAvailableScreen();
        showMaximized();
    } else {
        show();
    }
    // Measured after show, once the window has its real width.
    FitToolBar();
    // Shows page 1 when pages were finished before the window opened.
    if (current_ < 0 && store.FinishedCount() > 0) ShowPage(1);
    ApplyZoom();
    UpdatePageLabel();
    UpdateNavigation();
}

void TReportPreviewForm::ProcessMessages() {
    // Called once per record: handling the queue that often would spend
    // more time repainting the status bar and thumbnails than making pages,
    // so it runs every few milliseconds, and at once when page 1 arrives.
    auto now = std::chrono::steady_clock::now();
    // For example, with calls 10 ms apart the queue is handled about every third call. pumpNow_
    // skips the wait once.
    if (!pumpNow_ && now - lastPump_ < std::chrono::milliseconds(25)) return;
    pumpNow_ = false;
    lastPump_ = now;
    QCoreApplication::processEvents();
}

void TReportPreviewForm::Progress(int percent) {
    // 0 and 100 both clear the label; neither is shown as a percentage.
    if (percent <= 0 || percent >= 100) {
        shownProgress_ = 0;
        progressLabel_->clear();
        return;
    }
    // Updates only after at least five points of progress: with 20 shown, 23 is skipped and 25 is
    // shown.
    if (percent >= shownProgress_ + 5) {
        shownProgress_ = percent;
        progressLabel_->setText(QStringLiteral("%1%").arg(percent));
    }
}

void TReportPreviewForm::GenerationFinished() {
    finished_ = true;
    progressLabel_->clear();
    shownProgress_ = 0;
    if (store_ != nullptr) {
        // No more pages will arrive. OnFinished stays hooked until the destructor.
        store_->OnPageFinished = nullptr;
        if (current_ < 0 && store_->FinishedCount() > 0) ShowPage(1);
    }
    EnableFinishedActions(true);
    UpdatePageLabel();
    UpdateNavigation();
}

void TReportPreviewForm::WaitUntilClosed() {
    // Returns at once if the window is already closed or was never shown.
    if (closed_ || !isVisible()) return;
    QEventLoop loop;
    waitLoop_ = &loop;
    // A nested event loop that runs until closeEvent quits it.
    loop.exec();
    waitLoop_ = nullptr;
}

void TReportPreviewForm::closeEvent(QCloseEvent* event) {
    closed_ = true;
    if (waitLoop_ != nullptr) waitLoop_->quit();
    QMainWindow::closeEvent(event);
}

void TReportPreviewForm::PageFinished(int index) {
    AddThumbnail(index);
    // The first finished page is shown at once, and pumpNow_ makes the next ProcessMessages paint
    // it without waiting out the 25 ms.
    if (current_ < 0) {
        ShowPage(index + 1);
        pumpNow_ = true;
    }
    UpdatePageLabel();
    UpdateNavigation();
}

void TReportPreviewForm::AddThumbnail(int index) {
    // No thumbnails when the tab was removed. The item text is the page number, but the delegate
    // paints from the row.
    if (tabs_->indexOf(thumbs_->parentWidget()) < 0) return;
    thumbs_->addItem(QString::number(index + 1));
}

// ---- what the window shows ----

int TReportPreviewForm::PageCount() const { return store_ != nullptr ? store_->FinishedCount() : 0; }

QString TReportPreviewForm::ProgressText() const { return progressLabel_->text(); }
QString TReportPreviewForm::PageText() const { return pageLabel_->text(); }
int TReportPreviewForm::ThumbnailCount() const { return thumbs_->count(); }

QStringList TReportPreviewForm::SearchResults() const {
    QStringList out;
    for (int i = 0; i < results_->count(); ++i) out << results_->item(i)->text();
    return out;
}

void TReportPreviewForm::ShowPage(int page, bool atBottom) {
    if (PageCount() == 0) return;
    // Clamped, so page 0 shows page 1 and anything past the end shows the last page.
    page = std::clamp(page, 1, PageCount());
    bool changed = current_ != page - 1;
    current_ = page - 1;
    // Marks belong to one page, so they are cleared only when the page changes.
    if (changed) view_->SetMarks({});
    view_->SetPage(store_, current_);
    // Zoom is applied after SetPage, because the page size comes from the store.
    ApplyZoom();
    QScrollBar* v = scroll_->verticalScrollBar();
    // atBottom lets the Up key arrive at the bottom of the previous page.
    v->setValue(atBottom ? v->maximum() : v->minimum());
    // Skipped when the page has no thumbnail row, for example when the tab was removed.
    if (thumbs_->currentRow() != current_ && current_ < thumbs_->count()) {
        // Blocks currentRowChanged, so selecting the row does not call back into ShowPage.
        QSignalBlocker block(thumbs_);
        thumbs_->setCurrentRow(current_);
    }
    UpdatePageLabel();
    UpdateNavigation();
}

void TReportPreviewForm::UpdatePageLabel() {
    // With no page shown, current_ is -1 and the label reads page 0.
    pageLabel_->setText(QString::fromUtf8("Página %1 de %2").arg(current_ + 1).arg(PageCount()));
}

void TReportPreviewForm::UpdateNavigation() {
    bool any = PageCount() > 0;
    first_->setEnabled(any && current_ > 0);
    prior_->setEnabled(any && current_ > 0);
    next_->setEnabled(any && current_ < PageCount() - 1);
    last_->setEnabled(any && current_ < PageCount() - 1);
    goTo_->setEnabled(any);
}

void TReportPreviewForm::EnableFinishedActions(bool enabled) {
    setup_->setEnabled(enabled);
    print_->setEnabled(enabled);
    save_->setEnabled(enabled);
    // Load stays available with no store open, so a saved file can be opened before any
    // generation.
    load_->setEnabled(enabled || store_ == nullptr);
    pdf_->setEnabled(enabled);
}

double TReportPreviewForm::ZoomFactor() const { return view_->Zoom(); }

void TReportPreviewForm::ApplyZoom() {
    if (store_ == nullptr) return;
    QSizeF page = view_->PageSizeAt100();
    // A view that has not received the store yet has no size; setting the page gives it one.
    if (page.isEmpty()) {
        view_->SetPage(store_, current_);
        page = view_->PageSizeAt100();
    }
    // Leaves 24 pixels of slack around the page in the viewport.
    QSize room = scroll_->viewport()->size() - QSize(24, 24);
    int scrollW = scroll_->verticalScrollBar()->sizeHint().width();
    switch (zoomMode_) {
        // The smaller ratio wins: room 800×600 and a page of 794×1123 give min(1.007, 0.534) =
        // 0.534.
        case ZoomMode::Fit: view_->SetZoom(std::min(room.width() / page.width(), room.height() / page.height())); break;
        case ZoomMode::Width:
            // When the scroll bar is not yet shown, its width is kept back, because fitting the
            // width makes the page taller and the bar then appears.
            view_->SetZoom((room.width() - (scroll_->verticalScrollBar()->isVisible() ? 0 : scrollW)) / page.width());
            break;
        case ZoomMode::Other: view_->SetZoom(otherZoom_); break;
    }
}

void TReportPreviewForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FitToolBar();
    ApplyZoom();
}

void TReportPreviewForm::ZoomToFit() {
    zoomMode_ = ZoomMode::Fit;
    zoomFit_->setChecked(true);
    ApplyZoom();
}

void TReportPreviewForm::ZoomToWidth() {
    zoomMode_ = ZoomMode::Width;
    zoomWidth_->setChecked(true);
    ApplyZoom();
}

void TReportPreviewForm::Zoom100() {
    zoomMode_ = ZoomMode::Other;
    // 100% forgets any initial zoom the report asked for.
    otherZoom_ = 1.0;
    zoom100_->setChecked(true);
    ApplyZoom();
}

void TReportPreviewForm::FirstPage() { ShowPage(1); }
// ShowPage clamps, so PriorPage on page 1 stays on page 1.
void TReportPreviewForm::PriorPage() { ShowPage(CurrentPage() - 1); }
void TReportPreviewForm::NextPage() { ShowPage(CurrentPage() + 1); }
void TReportPreviewForm::LastPage() { ShowPage(PageCount()); }

void TReportPreviewForm::GoToPage() {
    if (PageCount() == 0) return;
    AnsiString value = std::to_string(CurrentPage());
    const AnsiString caption = Ansi("Escolha uma página de 1 a ") + std::to_string(PageCount());
    if (!Ask().InputQuery(caption, Ansi("Número da página"), value)) return;
    int page = 0;
    try {
        // stoi throws on text that does not start with a number, which is treated as 0; "12abc"
        // reads as 12.
        page = std::stoi(Trim(value));
    } catch (...) {
        page = 0;
    }
    // A number out of range goes to page 1, not to the nearest page.
    if (page < 1 || page > PageCount()) page = 1;
    ShowPage(page);
}

void TReportPreviewForm::FindText() {
    int index = tabs_->indexOf(searchBox_->parentWidget());
    // Does nothing when the search tab was removed.
    if (index < 0) return;
    tabs_->show();
    tabs_->setCurrentIndex(index);
    searchBox_->setFocus();
    searchBox_->selectAll();
}

void TReportPreviewForm::Search(const QString& text) {
    // Writes the text into the box, so a search started elsewhere shows what was searched for.
    searchBox_->setText(text);
    results_->clear();
    hits_.clear();
    if (store_ == nullptr || text.trimmed().isEmpty()) return;
    // Case-insensitive: both the wanted text and each line are uppercased before comparing.
    AnsiString wanted = AnsiUpperCase(FromQString(text));
    for (int p = 0; p < store_->FinishedCount(); ++p) {
        const TRptStoredPage& page = store_->Page(p);
        for (const TRptDrawOp& op : page.Ops()) {
            if (op.Kind != TRptOpKind::Text) continue;
            std::string_view line = page.TextOf(op);
            if (AnsiUpperCase(line).find(wanted) == std::string::npos) continue;
            // hits_ runs parallel to the result rows. The "Nada encontrado" row has no hit, and
            // ShowSearchResult ignores it.
            hits_.push_back({p, TRptMark{op.X, op.Y, op.W, op.H}});
            // Where in the box the text sits depends on its alignment; mark the whole box.
            results_->addItem(QStringLiteral("Página %1: %2").arg(p + 1).arg(ToQString(line)));
        }
    }
    if (hits_.empty())
        results_->addItem(QStringLiteral("Nada encontrado"));
    else
        results_->setCurrentRow(0);
}

void TReportPreviewForm::ShowSearchResult(int row) {
    if (row < 0 || row >= static_cast<int>(hits_.size())) return;
    const Hit& hit = hits_[static_cast<size_t>(row)];
    ShowPage(hit.page + 1);
    view_->SetMarks({hit.mark});
    // Pixels per tenth of a millimetre at the current zoom. The 10 added below is the view's
    // border.
    double scale = view_->logicalDpiY() * view_->Zoom() / 254.0;
    scroll_->ensureVisible(static_cast<int>(hit.mark.X * scale) + 10, static_cast<int>(hit.mark.Y * scale) + 10, 50,
                           80);
}

// Without a dialog service of its own, the form uses the application's.
IDialogService& TReportPreviewForm::Ask() const { return dialogs_ != nullptr ? *dialogs_ : Dialogs(); }

void TReportPreviewForm::ShowError(const AnsiString& message) const {
    Ask().ShowMessage({AttentionCaption(), message, TMsgDlgType::mtWarning, mbOK, mrOK});
}

void TReportPreviewForm::PrinterSetup() { Ask().SetupPrinter(Printer(), false); }

void TReportPreviewForm::PrintReport() {
    if (!finished_ || store_ == nullptr) return;
    QPrinter& printer = Printer();
    if (!Ask().SetupPrinter(printer, true)) return;
    try {
        // A generated report is printed again from the report; a loaded file has no report behind
        // it and is printed by replaying its stored pages.
        if (report_ != nullptr && !loaded_)
            PrintBandReport(*report_, printer, this);
        else
            PrintStoredPages(printer, *store_);
    } catch (const Exception& e) {
        ShowError(e.Message());
    }
}

void TReportPreviewForm::SaveReport() {
    const std::optional<TFileChoice> file = Ask().SaveFile(Ansi("Salvar relatório"), {Ansi("Relatórios (*.nrp)")}, {});
    if (!file) return;
    try {
        // SavePageStore writes only the finished pages.
        SavePageStore(*store_, file->path);
    } catch (const Exception& e) {
        ShowError(e.Message());
    }
}

void TReportPreviewForm::LoadReport() {
    const std::optional<std::string> path = Ask().OpenFile(Ansi("Abrir relatório"), {Ansi("Relatórios (*.nrp)")}, {});
    if (!path) return;
    try {
        // A load that fails leaves ownStore_ and the page shown untouched.
        TRptPageStore loaded;
        LoadPageStore(loaded, *path);
        ownStore_.Assign(std::move(loaded));
    } catch (const Exception& e) {
        ShowError(e.Message());
        return;
    }
    // Unhooks the host's store so any page it still finishes does not add thumbnails to the loaded
    // view.
    if (store_ != nullptr && store_ != &ownStore_) store_->OnPageFinished = nullptr;
    store_ = &ownStore_;
    // From now on, printing replays the stored pages.
    loaded_ = true;
    ResetToStore();
}

void TReportPreviewForm::ResetToStore() {
    finished_ = true;
    // Starting from -1 makes the ShowPage below count as a page change, which clears old marks.
    current_ = -1;
    thumbs_->clear();
    results_->clear();
    hits_.clear();
    for (int i = 0; i < store_->FinishedCount(); ++i) AddThumbnail(i);
    // The next Printer() call sets up from the loaded store's settings.
    printer_.reset();
    QString title = ToQString(store_->Title);
    setWindowTitle(WindowTitle(title));
    titleLabel_->setText(title);
    // A loaded report with no pages shows only the grey background.
    view_->SetPage(store_, -1);
    if (store_->FinishedCount() > 0) ShowPage(1);
    EnableFinishedActions(true);
    UpdatePageLabel();
    UpdateNavigation();
}

void TReportPreviewForm::SaveAsPdf() {
    const std::optional<TFileChoice> file = Ask().SaveFile(Ansi("Salvar como PDF"), {Ansi("PDF (*.pdf)")}, {});
    if (!file) return;
    try {
        SaveReportPdf(*store_, file->path);
    } catch (const Exception& e) {
        ShowError(e.Message());
    }
}

// ---- keyboard ----

bool TReportPreviewForm::eventFilter(QObject* watched, QEvent* event) {
    // Key presses on the scroll area and its viewport go to HandleKey first; whatever it declines
    // is passed on.
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event))) return true;
    return QMainWindow::eventFilter(watched, event);
}

void TReportPreviewForm::keyPressEvent(QKeyEvent* event) {
    if (!HandleKey(event)) QMainWindow::keyPressEvent(event);
}

bool TReportPreviewForm::HandleKey(QKeyEvent* event) {
    // Typing in the search box belongs to the box.
    if (searchBox_->hasFocus() && event->key() != Qt::Key_Escape) return false;
    bool ctrl = event->modifiers() & Qt::ControlModifier;
    QScrollBar* v = scroll_->verticalScrollBar();
    switch (event->key()) {
        case Qt::Key_Escape: close(); return true;
        // Ctrl+PageUp goes to the first page and Ctrl+PageDown to the last.
        case Qt::Key_PageUp: ctrl ? FirstPage() : PriorPage(); return true;
        case Qt::Key_PageDown: ctrl ? LastPage() : NextPage(); return true;
        case Qt::Key_Home: FirstPage(); return true;
        case Qt::Key_End: LastPage(); return true;
        case Qt::Key_Up:
            // Scrolls up within the page; at the top, moves to the bottom of the previous page.
            if (v->value() > v->minimum())
                v->setValue(v->value() - v->singleStep());
            else if (CurrentPage() > 1)
                ShowPage(CurrentPage() - 1, true);
            return true;
        case Qt::Key_Down:
            // Scrolls down within the page; at the bottom, moves to the top of the next page.
            if (v->value() < v->maximum())
                v->setValue(v->value() + v->singleStep());
            else if (CurrentPage() < PageCount())
                ShowPage(CurrentPage() + 1);
            return true;
        default: return false;
    }
}

}  // namespace nota
