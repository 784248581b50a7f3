/*
 * Shows a print job in a resizable dialog, one page at a time. MostrarPagina has the printer draw
 * the current page into a QPicture through a TQtPageCanvas, and TPageView paints that picture
 * stretched to zoom_; RepaintVisor resizes the view so the scroll area shows bars when the page
 * outgrows it. The zoom spin box holds the zoom: buttons, clicks and keys set its value, and its
 * valueChanged handler copies it into zoom_ and repaints. First-show work (page 1, initial zoom)
 * runs once in showEvent, printer actions run inside Guarded so errors leave the window open, and
 * keys from child widgets are routed through an event filter to HandleKey.
 */
#include "textprint/window/text_preview_form.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <cmath>

#include "core/exceptions.h"
#include "core/dialogs.h"
#include "core/numfmt.h"
#include "textprint/text_printer.h"
#include "textprint/window/pdf_export.h"
#include "textprint/window/pictures.h"
#include "textprint/window/qt_page_canvas.h"
#include "ui/qt_text.h"

namespace nota {

namespace {

// A 25x25 flat button on the panel's single row (y 4) at the given x; with NoFocus a click leaves
// keyboard focus where it was.
QToolButton* Button(QWidget* parent, int x, TPreviewGlyph glyph, const char* hint, const char* name) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);  // flat
    b->setGeometry(x, 4, 25, 25);
    b->setIcon(PreviewGlyph(glyph));
    b->setToolTip(QString::fromUtf8(hint));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A 2 px sunken vertical line, the same height as the buttons, between button groups.
void Separator(QWidget* parent, int x) {
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::VLine);
    f->setFrameShadow(QFrame::Sunken);
    f->setGeometry(x, 4, 2, 25);
}

// The order matters: Salvar maps the dialog's 1-based filter index onto the extensions .RTX, .PRN,
// .TXT and .PDF in this same order. The vector is built once, on the first call.
const std::vector<AnsiString>& SaveFilters() {
    // The fourth, PDF, goes to customers: the pages as drawn, text searchable.
    static const std::vector<AnsiString> filters = {Ansi("Relatório TextPrinter (*.RTX)"),
                                                    Ansi("Arquivo para Impressão (*.PRN)"),
                                                    Ansi("Arquivo Texto (*.TXT)"), Ansi("Documento PDF (*.PDF)")};
    return filters;
}

// The file name with its extension (if any) replaced.
QString ChangeExtension(const QString& file, const QString& ext) {
    // Only a dot after the last slash counts as an extension, so a dot in a folder name is left
    // alone: "/h/a.b/rel" with ".PDF" gives "/h/a.b/rel.PDF", "/h/rel.txt" gives "/h/rel.PDF".
    // With neither a slash nor a dot both indexes are -1 and the whole name is kept.
    int slash = file.lastIndexOf('/');
    int dot = file.lastIndexOf('.');
    QString base = dot > slash ? file.left(dot) : file;
    return base + ext;
}

}  // namespace

// The hand cursor marks the page as clickable, since clicks zoom it.
TPageView::TPageView(TTextPreviewForm& form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName("VISOR");
    setCursor(Qt::PointingHandCursor);
}

void TPageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QSize pic = form_.PictureSize();
    // An empty size leaves nothing to scale and would put a zero width or height in the divisions
    // below.
    if (pic.isEmpty()) return;
    // The picture goes from (10, 10) to (W, H), W x H being the zoomed size.
    const double W = std::round(pic.width() * form_.Zoom() / 100.0);
    const double H = std::round(pic.height() * form_.Zoom() / 100.0);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(10, 10);
    // After the 10 px offset the picture is scaled onto (W - 10) x (H - 10), so its far corner
    // lands at (W, H); e.g. a 670x1086 picture at 150 % gives W = 1005 and a horizontal scale of
    // 995 / 670 ≈ 1.485. RepaintVisor sizes the view W + 10 by H + 10, leaving a 10 px margin on
    // every side.
    p.scale((W - 10) / pic.width(), (H - 10) / pic.height());
    p.drawPicture(0, 0, form_.Picture());
}

// The button and the position, in this view's coordinates, go to the form, which owns the zoom.
void TPageView::mousePressEvent(QMouseEvent* event) { form_.ClickZoom(event->button(), event->pos()); }

TTextPreviewForm::TTextPreviewForm(TTextPrinter& printer, IDialogService& dialogs, QWidget* parent)
    : QDialog(parent),
      printer_(printer),
      dialogs_(dialogs) {
    setObjectName("TextPreviewForm");
    setMinimumSize(540, 240);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    // The window starts out covering the primary screen's available area.
    if (QScreen* s = QGuiApplication::primaryScreen()) setGeometry(s->availableGeometry());

    // The caption and the initial zoom are kept here; the zoom is applied only on the first show.
    const TPreviewOptions& o = printer.OpcoesPreview;
    captionBase_ = ToQString(o.CaptionPreview);
    initialZoom_ = o.PreviewZoom;
    QPalette pal = palette();
    // The window and text colours come from the printer component.
    pal.setColor(QPalette::Window, ToQColor(printer.CorForm));
    pal.setColor(QPalette::WindowText, ToQColor(printer.CorFonte));
    setPalette(pal);
    setAutoFillBackground(true);

    PanelH = new QFrame(this);
    PanelH->setObjectName("PanelH");
    PanelH->setFont(DialogFont());
    PanelH->setFrameShape(QFrame::StyledPanel);
    // Buttons sit 25 px apart; each separator adds a small gap before the next group.
    CEM = Button(PanelH, 5, TPreviewGlyph::Zoom100, "Zoom 100%", "CEM");
    LARGURA = Button(PanelH, 30, TPreviewGlyph::FitWidth, "Ajustar na Largura", "LARGURA");
    FULL = Button(PanelH, 55, TPreviewGlyph::WholePage, "Ver página inteira", "FULL");
    Separator(PanelH, 86);
    LZoom = new QLabel("Zoom:", PanelH);
    LZoom->setObjectName("LZoom");
    LZoom->move(93, 10);
    LZoom->adjustSize();
    ZoomVisor = new QSpinBox(PanelH);
    ZoomVisor->setObjectName("ZoomVisor");
    ZoomVisor->setGeometry(126, 5, 47, 22);
    ZoomVisor->setRange(20, 400);
    ZoomVisor->setSingleStep(5);
    ZoomVisor->setValue(100);
    ZoomVisor->setToolTip("Zomm ");  // the published hint, spelling and trailing blank included
    ZoomVisor->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    Separator(PanelH, 178);
    PRIMEIRA = Button(PanelH, 185, TPreviewGlyph::First, "Primeira página", "PRIMEIRA");
    ANTERIOR = Button(PanelH, 210, TPreviewGlyph::Previous, "Página anterior", "ANTERIOR");
    DIRETO = Button(PanelH, 235, TPreviewGlyph::GoTo, "Acesso direto à Página ", "DIRETO");
    PROXIMA = Button(PanelH, 260, TPreviewGlyph::Next, "Próxima página", "PROXIMA");
    ULTIMA = Button(PanelH, 285, TPreviewGlyph::Last, "Última página", "ULTIMA");
    Separator(PanelH, 316);
    SETUP = Button(PanelH, 323, TPreviewGlyph::Setup, "Configuração", "SETUP");
    IMPRIMIR = Button(PanelH, 348, TPreviewGlyph::Print, "Imprimir", "IMPRIMIR");
    SALVAR = Button(PanelH, 373, TPreviewGlyph::Save, "Salvar relatório", "SALVAR");
    ABRIR = Button(PanelH, 398, TPreviewGlyph::Open, "Ler relatório gravado", "ABRIR");
    Separator(PanelH, 430);
    CANCELAR = Button(PanelH, 438, TPreviewGlyph::Close, "Fechar visualização", "CANCELAR");
    // Wider than the other buttons so its text fits beside the icon; the ampersand makes Alt+F
    // press it.
    CANCELAR->setGeometry(438, 4, 67, 25);
    CANCELAR->setText(QString::fromUtf8("&Fechar"));
    CANCELAR->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    Scroller = new QScrollArea(this);
    Scroller->setObjectName("Scroller");
    // Not resizable: VISOR keeps the size RepaintVisor gives it, and that size is what makes the
    // scroll bars appear.
    Scroller->setWidgetResizable(false);
    Scroller->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    VISOR = new TPageView(*this, Scroller);
    Scroller->setWidget(VISOR);
    Scroller->setBackgroundRole(QPalette::Window);

    connect(CEM, &QToolButton::clicked, this, [this] { Cem(); });
    connect(LARGURA, &QToolButton::clicked, this, [this] { Largura(); });
    connect(FULL, &QToolButton::clicked, this, [this] { Full(); });
    connect(PRIMEIRA, &QToolButton::clicked, this, [this] { Primeira(); });
    connect(ANTERIOR, &QToolButton::clicked, this, [this] { Anterior(); });
    connect(DIRETO, &QToolButton::clicked, this, [this] { Direto(); });
    connect(PROXIMA, &QToolButton::clicked, this, [this] { Proxima(); });
    connect(ULTIMA, &QToolButton::clicked, this, [this] { Ultima(); });
    connect(SETUP, &QToolButton::clicked, this, [this] { Setup(); });
    connect(IMPRIMIR, &QToolButton::clicked, this, [this] { Imprimir(); });
    connect(SALVAR, &QToolButton::clicked, this, [this] { Salvar(); });
    connect(ABRIR, &QToolButton::clicked, this, [this] { Abrir(); });
    connect(CANCELAR, &QToolButton::clicked, this, [this] { reject(); });
    // setValue clamps to 20..400, so every zoom set through the box, by Largura, Full, clicks or
    // keys, ends up in that range before it reaches zoom_.
    connect(ZoomVisor, &QSpinBox::valueChanged, this, [this](int v) {
        zoom_ = v;
        RepaintVisor();
    });
    // The window sees keys before its controls (the scroller would take the
    // arrows and page keys), and only digits may be typed in the zoom box.
    for (QObject* o : std::initializer_list<QObject*>{ZoomVisor, Scroller, Scroller->viewport(), VISOR})
        o->installEventFilter(this);
    // The key presses typed into the spin box arrive at its child line edit, so the filter is put
    // on the children too; eventFilter recognises them by their parent being ZoomVisor.
    for (QObject* child : ZoomVisor->children())
        if (child->isWidgetType()) child->installEventFilter(this);

    // Inativo shows the button disabled and Invisivel hides it; Usable requires enabled and not
    // hidden, so either state blocks the action.
    auto state = [](QToolButton* b, TStatBut s) {
        b->setEnabled(s != TStatBut::Inativo);
        b->setVisible(s != TStatBut::Invisivel);
    };
    state(SETUP, o.BotaoSetup);
    state(IMPRIMIR, o.BotaoImprimir);
    state(SALVAR, o.BotaoGravar);
    state(ABRIR, o.BotaoLer);

    // The page total is read here and read again only after Abrir loads a report.
    total_ = printer.TotalPaginas();
    SizePicture();
}

// The panel spans the window; the scroller fills the rest.
void TTextPreviewForm::LayOut() {
    // The panel is 33 px high and the scroller starts right below it.
    PanelH->setGeometry(0, 0, width(), 33);
    Scroller->setGeometry(0, 33, width(), height() - 33);
}

void TTextPreviewForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayOut();
}

void TTextPreviewForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    LayOut();
    // showEvent also runs on later shows (for instance after being minimised); started_ keeps the
    // rest to the first one.
    if (started_) return;
    started_ = true;
    page_ = 1;
    SizePicture();
    MostrarPagina();
    QPalette p = LZoom->palette();
    p.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
    p.setColor(QPalette::ButtonText, palette().color(QPalette::WindowText));
    LZoom->setPalette(p);
    CANCELAR->setPalette(p);
    // 0 means whole page, 1..400 a percentage (values below 20 end up as 20 by the box's range),
    // -1 fit to width, and any other value 100 %.
    if (initialZoom_ == 0)
        Full();
    else if (initialZoom_ >= 1 && initialZoom_ <= 400)
        ZoomVisor->setValue(initialZoom_);
    else if (initialZoom_ == -1)
        Largura();
    else
        Cem();
    // Synced here because setValue with the box's current value emits no valueChanged, as when the
    // initial zoom is 100.
    zoom_ = ZoomVisor->value();
    RepaintVisor();
}

void TTextPreviewForm::SizePicture() {
    // Each character cell is 8x16 px; e.g. 80 columns and 66 lines give 670x1086, or 710x1072 with
    // Remalina.
    const int C = printer_.TamanhoQteColunas, L = printer_.TamanhoQteLinhas;
    if (printer_.OpcoesPreview.Remalina)
        pictureSize_ = QSize(8 * C + 70, 16 * L + 16);  // half a line of paper above and below
    else
        pictureSize_ = QSize(8 * C + 30, 16 * L + 30);
}

void TTextPreviewForm::MostrarPagina() {
    // A fresh picture per page; the painter is scoped so recording ends before the bounding rect
    // is set.
    picture_ = QPicture();
    {
        QPainter p(&picture_);
        TQtPageCanvas canvas(p);
        printer_.DesenharPagina(page_, canvas, true);
    }
    // The bounding rect is set to the full page, not just the part drawn on, so scaling and
    // rendering always cover the whole sheet.
    picture_.setBoundingRect(QRect(QPoint(0, 0), pictureSize_));
    RepaintVisor();
    // The title reads like "caption - Página 3/12".
    setWindowTitle(captionBase_ + QString::fromUtf8(" - Página ") + QString::number(page_) + "/" +
                   QString::number(total_));
}

void TTextPreviewForm::RepaintVisor() {
    // The same rounding as paintEvent, so the view is exactly the zoomed page plus its 10 px
    // margin.
    const int W = static_cast<int>(std::round(pictureSize_.width() * zoom_ / 100.0));
    const int H = static_cast<int>(std::round(pictureSize_.height() * zoom_ / 100.0));
    VISOR->resize(W + 10, H + 10);
    VISOR->update();
}

// The picture is drawn 1:1 onto a white image of the page size, whatever zoom_ is.
QImage TTextPreviewForm::RenderPicture() const {
    QImage img(pictureSize_, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.drawPicture(0, 0, picture_);
    return img;
}

void TTextPreviewForm::GoTo(int page) {
    // Asking for the current page does nothing, so Proxima on the last page and Anterior on the
    // first cause no redraw.
    if (page == page_) return;
    page_ = page;
    MostrarPagina();
}

void TTextPreviewForm::Primeira() { GoTo(1); }
// Anterior and Proxima stay within 1..total_.
void TTextPreviewForm::Anterior() { GoTo(std::max(1, page_ - 1)); }
void TTextPreviewForm::Proxima() { GoTo(std::min(total_, page_ + 1)); }
void TTextPreviewForm::Ultima() { GoTo(total_); }

// Cancelling the prompt returns quietly, text that is not an integer brings a warning, and an
// integer outside 1..total_ is ignored.
void TTextPreviewForm::Direto() {
    AnsiString answer;
    if (!dialogs_.InputQuery(Ansi("Acesso rápido"), Ansi("Qual página deseja ver ?"), answer)) return;
    int32_t page;
    if (!TryStrToInt(answer, page)) {
        dialogs_.ShowMessage({AttentionCaption(), Ansi("Página inválida..."), TMsgDlgType::mtWarning, mbOK, mrOK});
        return;
    }
    if (page >= 1 && page <= total_) GoTo(page);
}

void TTextPreviewForm::Cem() { ZoomVisor->setValue(100); }

void TTextPreviewForm::Largura() {
    // Fits the page to the scroller's width less 30 px: e.g. a 1030 px scroller and a 670 px
    // picture give trunc(100000 / 670) = 149 %.
    ZoomVisor->setValue(static_cast<int>(std::trunc((Scroller->width() * 100.0 - 3000) / pictureSize_.width())));
}

void TTextPreviewForm::Full() {
    const QSize client = Scroller->viewport()->size();
    // Uses the viewport less 10 px each way and the smaller ratio, so the whole page fits: a
    // 1000x800 viewport and a 670x1086 picture give w ≈ 147.8, h ≈ 72.7, so 72 %.
    const double w = (client.width() * 100.0 - 1000) / pictureSize_.width();
    const double h = (client.height() * 100.0 - 1000) / pictureSize_.height();
    ZoomVisor->setValue(static_cast<int>(std::trunc(std::min(w, h))));
}

void TTextPreviewForm::ClickZoom(Qt::MouseButton button, QPoint at) {
    // Left adds 40 up to 400, right takes 40 down to 20, and other buttons are ignored: 380 with a
    // left click becomes 400, 50 with a right click becomes 20.
    int z = ZoomVisor->value();
    if (button == Qt::LeftButton)
        z = z + 40 <= 400 ? z + 40 : 400;
    else if (button == Qt::RightButton)
        z = z - 40 >= 20 ? z - 40 : 20;
    else
        return;
    ZoomVisor->setValue(z);
    // Keep the clicked spot in view. The scroll bars follow the page's new
    // size once its resize has been handled; a bar with a range is one the
    // scroller shows.
    QCoreApplication::sendPostedEvents(Scroller);
    // Each bar is moved so the click sits in the middle of the visible part, or to 0 when the
    // click is in its first half; e.g. a click at x 900 with 600 px visible scrolls to 600.
    if (Scroller->horizontalScrollBar()->maximum() > 0) {
        const int w = std::min(Scroller->width(), VISOR->width());
        Scroller->horizontalScrollBar()->setValue(at.x() < w / 2 ? 0 : at.x() - w / 2);
    }
    if (Scroller->verticalScrollBar()->maximum() > 0) {
        const int h = std::min(Scroller->height(), VISOR->height());
        Scroller->verticalScrollBar()->setValue(at.y() < h / 2 ? 0 : at.y() - h / 2);
    }
}

// Keyboard shortcuts call the actions directly, so each action checks its button with this first
// and obeys Inativo and Invisivel.
bool TTextPreviewForm::Usable(QToolButton* b) const { return b->isEnabled() && !b->isHidden(); }

// An error from the engine is shown and the window carries on, as the
// application's error report does: a print or file failure as the engine's
// interface shows its messages, anything else (a setup field that is not a
// number) in a plain box.
void TTextPreviewForm::Guarded(const std::function<void()>& action) {
    // Only these three exception types are caught here; any other type passes through to the
    // caller.
    try {
        action();
    } catch (const ETextPrinterError& e) {
        printer_.Ui().ShowMessage(e.Message(), e.Kind());
    } catch (const Exception& e) {
        dialogs_.ShowMessage({AttentionCaption(), e.Message(), TMsgDlgType::mtError, mbOK, mrOK});
    } catch (const std::exception& e) {
        dialogs_.ShowMessage(
            {AttentionCaption(), FromQString(QString::fromLocal8Bit(e.what())), TMsgDlgType::mtError, mbOK, mrOK});
    }
}

void TTextPreviewForm::Imprimir() {
    if (!Usable(IMPRIMIR)) return;
    Guarded([this] { (void)printer_.Imprimir(); });  // the window stays either way
}

void TTextPreviewForm::Setup() {
    if (!Usable(SETUP)) return;
    Guarded([this] { (void)printer_.Setup(); });
}

void TTextPreviewForm::Salvar() {
    if (!Usable(SALVAR)) return;
    // The report's title is the suggested name, in the home folder.
    const std::optional<TFileChoice> choice =
        dialogs_.SaveFile(Ansi("Salvar relatório como..."), SaveFilters(),
                          QDir::home().filePath(ToQString(printer_.TitulodoRelatorio)).toStdString());
    if (!choice) return;
    static const char* const kExt[] = {".RTX", ".PRN", ".TXT", ".PDF"};
    // The clamp keeps kExt's index in range whatever index the dialog returns.
    const int index = std::clamp(choice->filterIndex, 1, 4);
    // The extension always matches the chosen filter, replacing one that was typed: "rel.txt"
    // saved as PDF becomes "rel.PDF".
    const AnsiString file = FromQString(ChangeExtension(QString::fromStdString(choice->path), kExt[index - 1]));
    Guarded([&] {
        // Saved or not, the window and the job stay as they are.
        switch (index) {
            case 1: (void)printer_.SalvarRTX(file); break;
            case 2: (void)printer_.SalvarPRN(file); break;
            case 3: (void)printer_.SalvarTXT(file); break;
            // PDF goes through the separate SalvarPDF helper, which is given the printer.
            case 4: (void)SalvarPDF(printer_, file); break;
        }
    });
}

void TTextPreviewForm::Abrir() {
    if (!Usable(ABRIR)) return;
    const std::optional<std::string> file = dialogs_.OpenFile(
        Ansi("Selecionar relatório..."), {Ansi("Relatório TextPrinter (*.RTX)")}, QDir::homePath().toStdString());
    if (!file) return;
    bool loaded = false;
    // The chosen path is converted from UTF-8 to cp1252 for the printer; if LerRTX throws, loaded
    // stays false.
    Guarded([&] { loaded = printer_.LerRTX(Utf8ToCp1252(*file)); });
    if (!loaded) return;  // the job (and this window) stay as they were
    // The new report may have another page count and another column and line size, so both are
    // read again.
    total_ = printer_.TotalPaginas();
    SizePicture();
    page_ = 1;
    // Called directly rather than through GoTo, so the page is redrawn even when page_ was already
    // 1.
    MostrarPagina();
}

bool TTextPreviewForm::HandleKey(QKeyEvent* e) {
    // Shift makes an arrow scroll 100 px instead of 20.
    const int step = e->modifiers() & Qt::ShiftModifier ? 100 : 20;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    QScrollBar* hs = Scroller->horizontalScrollBar();
    QScrollBar* vs = Scroller->verticalScrollBar();
    // With Ctrl only these five keys act; any other Ctrl combination, Ctrl+arrow included, is left
    // unhandled.
    if (ctrl) {
        switch (e->key()) {
            case Qt::Key_S: Setup(); return true;
            case Qt::Key_P: Imprimir(); return true;
            case Qt::Key_G: Salvar(); return true;
            case Qt::Key_L: Abrir(); return true;
            case Qt::Key_N: Direto(); return true;
            default: return false;
        }
    }
    // Only the keypad's plus and minus zoom, 5 % per press.
    if (e->modifiers() & Qt::KeypadModifier) {
        if (e->key() == Qt::Key_Plus) {
            ZoomVisor->setValue(ZoomVisor->value() + 5);
            return true;
        }
        if (e->key() == Qt::Key_Minus) {
            ZoomVisor->setValue(ZoomVisor->value() - 5);
            return true;
        }
    }
    switch (e->key()) {
        case Qt::Key_Left: hs->setValue(hs->value() - step); return true;
        case Qt::Key_Right: hs->setValue(hs->value() + step); return true;
        case Qt::Key_Up: vs->setValue(vs->value() - step); return true;
        case Qt::Key_Down: vs->setValue(vs->value() + step); return true;
        case Qt::Key_PageUp: Anterior(); return true;
        case Qt::Key_PageDown: Proxima(); return true;
        case Qt::Key_End: Ultima(); return true;
        case Qt::Key_Home: Primeira(); return true;
        // Esc closes the preview like the Fechar button.
        case Qt::Key_Escape: reject(); return true;
        default: return false;
    }
}

void TTextPreviewForm::keyPressEvent(QKeyEvent* event) {
    // Keys HandleKey does not use get the dialog's default handling.
    if (!HandleKey(event)) QDialog::keyPressEvent(event);
}

// The window sees keys before its controls; in the zoom box only digits are
// typed.
bool TTextPreviewForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Handled keys are consumed here, so arrows and page keys move the page even when the
        // scroller or the zoom box has focus.
        if (HandleKey(key)) return true;
        const bool inZoomBox = watched == ZoomVisor || watched->parent() == ZoomVisor;
        const QString t = key->text();
        // In the zoom box any printable character other than an ASCII digit is dropped; keys with
        // no text, such as arrows, and control characters pass through.
        if (inZoomBox && !t.isEmpty() && t.at(0).isPrint() && !(t.at(0).isDigit() && t.at(0).unicode() < 128))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace nota
