/*
 * Builds the print setup dialog at fixed geometry, fills it from a TSetupRequest and hands the
 * user's entries back through Choice. The printer list comes from the installed printers; choosing
 * one (on the first show, on a change of index or when the list loses focus) makes it the selected
 * printer and lets its name pick the model. The page and copy fields take only digits and a few
 * control keys, and the arrow buttons keep the copy count within 1..50. Choice returns the page
 * and copy fields as text, leaving their conversion to the caller.
 */
#include "textprint/window/text_setup_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "core/exceptions.h"
#include "core/numfmt.h"
#include "textprint/printers.h"
#include "textprint/setup_rules.h"
#include "textprint/window/pictures.h"
#include "textprint/window/qt_page_canvas.h"
#include "core/dialogs.h"
#include "ui/qt_text.h"

namespace nota {

namespace {

// The label is placed at (x, y) and sized to its text.
QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, const char* name) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// Four characters at most, so these fields hold numbers up to 9999.
QLineEdit* MakeEdit(QWidget* parent, int x, int y, int w, const QString& text, const char* name) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setGeometry(x, y, w, 21);
    e->setMaxLength(4);
    return e;
}

QFrame* MakeBevel(QWidget* parent, int x, int y, int w, int h, const char* name) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::Box);
    f->setFrameShadow(QFrame::Sunken);
    f->setGeometry(x, y, w, h);
    return f;
}

// The four built-in models, at indexes 0..3 of the model list; the request's custom model is added
// as a fifth.
const char* const kModels[] = {"Linha Epson 9 e 24 agulhas/Jato/Laser", "Rima / Emilia", "Linha HP Deskjet/Laser",
                               "Gráfico - Compatível com Windows"};

}  // namespace

TTextSetupForm::TTextSetupForm(IDialogService& dialogs, const TSetupRequest& request, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      dialogs_(dialogs) {
    setObjectName("TextSetupForm");
    setFixedSize(393, 251);
    const QFont base = DialogFont();
    setFont(base);

    Bevel1 = MakeBevel(this, 9, 33, 374, 177, "Bevel1");
    Bevel2 = MakeBevel(this, 253, 103, 117, 94, "Bevel2");
    Label3 = MakeLabel(this, QString::fromUtf8("Configuração da Impressão"), 87, 7, "Label3");
    QFont title = base;
    title.setBold(true);
    title.setPixelSize(16);
    Label3->setFont(title);
    Label3->adjustSize();
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(11, 5, 23, 23);
    Image1->setPixmap(PrinterIcon());

    Label2 = MakeLabel(this, QString::fromUtf8("&Local da impressão:"), 23, 39, "Label2");
    IMPRESSORAS = new QComboBox(this);
    IMPRESSORAS->setObjectName("IMPRESSORAS");
    IMPRESSORAS->setGeometry(21, 55, 350, 21);
    Label2->setBuddy(IMPRESSORAS);
    Label4 = MakeLabel(this, QString::fromUtf8("&Modelo da impressora:"), 23, 87, "Label4");
    MODELOS = new QComboBox(this);
    MODELOS->setObjectName("MODELOS");
    MODELOS->setGeometry(21, 103, 222, 21);
    Label4->setBuddy(MODELOS);

    Label1 = MakeLabel(this, QString::fromUtf8("&Quantidade de Cópias"), 259, 115, "Label1");
    COPIAS = MakeEdit(this, 287, 134, 35, "1", "COPIAS");
    Label1->setBuddy(COPIAS);
    UpDown1Up = new QToolButton(this);
    UpDown1Up->setObjectName("UpDown1Up");
    UpDown1Up->setArrowType(Qt::UpArrow);
    UpDown1Up->setGeometry(322, 134, 16, 11);
    UpDown1Down = new QToolButton(this);
    UpDown1Down->setObjectName("UpDown1Down");
    UpDown1Down->setArrowType(Qt::DownArrow);
    UpDown1Down->setGeometry(322, 145, 16, 10);
    // The arrow buttons change the copy count through Step.
    connect(UpDown1Up, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(UpDown1Down, &QToolButton::clicked, this, [this] { Step(-1); });
    PREVIEW = new QCheckBox(QString::fromUtf8("&Visualizar"), this);
    PREVIEW->setObjectName("PREVIEW");
    PREVIEW->move(269, 169);
    PREVIEW->adjustSize();

    SELPAG = new QGroupBox(QString::fromUtf8("Intervalo de Páginas"), this);
    SELPAG->setObjectName("SELPAG");
    SELPAG->setGeometry(21, 134, 222, 63);
    SELPAG0 = new QRadioButton(QString::fromUtf8("&Tudo"), SELPAG);
    SELPAG0->setObjectName("SELPAG0");
    SELPAG0->setGeometry(8, 16, 70, 19);
    SELPAG1 = new QRadioButton(QString::fromUtf8("&Paginas"), SELPAG);
    SELPAG1->setObjectName("SELPAG1");
    SELPAG1->setGeometry(8, 36, 66, 19);
    connect(SELPAG0, &QRadioButton::clicked, this, [this] { SelPagClick(); });
    connect(SELPAG1, &QRadioButton::clicked, this, [this] { SelPagClick(); });

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(92, 165, 131, 30);
    // The spaces place "de" and "até" beside the two page fields.
    Label5 = MakeLabel(Panel1, QString::fromUtf8("de                até"), 1, 9, "Label5");
    PAGINI = MakeEdit(Panel1, 20, 5, 35, "1", "PAGINI");
    PAGFIM = MakeEdit(Panel1, 84, 5, 35, "9999", "PAGFIM");

    CANCELAR = new QPushButton(QString::fromUtf8("&Cancelar"), this);
    CANCELAR->setObjectName("CANCELAR");
    CANCELAR->setGeometry(194, 220, 80, 25);
    OK = new QPushButton(QString::fromUtf8("&OK"), this);
    OK->setObjectName("OK");
    OK->setGeometry(287, 220, 80, 25);
    OK->setDefault(true);
    connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(CANCELAR, &QPushButton::clicked, this, [this] { QDialog::reject(); });

    // The filter restricts the numeric fields to digits and reacts to focus leaving PAGINI and the
    // printer list.
    for (QLineEdit* e : {COPIAS, PAGINI, PAGFIM}) e->installEventFilter(this);
    IMPRESSORAS->installEventFilter(this);

    // On creation: the spooler's printers with the selected one chosen, the
    // first model.
    const AnsiString selected = SelectedPrinter();
    // The combo box makes its first item current when it is added, so if no name matches the
    // selected printer the first printer is shown.
    for (const TPrinterInfo& p : InstalledPrinters()) {
        IMPRESSORAS->addItem(ToQString(p.name));
        if (p.name == selected) IMPRESSORAS->setCurrentIndex(IMPRESSORAS->count() - 1);
    }
    for (const char* m : kModels) MODELOS->addItem(QString::fromUtf8(m));
    MODELOS->setCurrentIndex(0);
    // Connected after the list is filled, so filling it does not select a printer; shown_ also
    // holds the handler off until the first show.
    connect(IMPRESSORAS, &QComboBox::currentIndexChanged, this, [this] {
        if (shown_) EscolhaImpressora();
    });

    // From the job and the component.
    MODELOS->addItem(ToQString(request.customModelName));
    MODELOS->setCurrentIndex(static_cast<int>(request.model));
    // "All pages" means exactly 1..9999; any other range checks Paginas and enables both fields.
    const bool all = request.firstPage == 1 && request.lastPage == 9999;
    SELPAG0->setChecked(all);
    SELPAG1->setChecked(!all);
    PAGINI->setEnabled(!all);
    PAGFIM->setEnabled(!all);
    PAGINI->setText(QString::number(request.firstPage));
    PAGFIM->setText(QString::number(request.lastPage));
    PREVIEW->setChecked(request.preview);
    COPIAS->setText(QString::number(request.copies));
    setWindowTitle(ToQString(request.caption));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(request.windowColor));
    pal.setColor(QPalette::WindowText, ToQColor(request.fontColor));
    setPalette(pal);
    setAutoFillBackground(true);
    // The caller decides whether Cancel shows; reject relies on this.
    CANCELAR->setVisible(request.showCancel);
}

void TTextSetupForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The colours and the printer choice are applied only on the first show.
    if (shown_) return;
    shown_ = true;
    const QColor ink = palette().color(QPalette::WindowText);
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Label2, Label3, Label4, Label5, SELPAG, PREVIEW, Panel1,
                                                      OK, CANCELAR}) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, ink);
        p.setColor(QPalette::ButtonText, ink);
        w->setPalette(p);
    }
    // Runs after the request's model was set, which is why a recognised printer name wins over it.
    EscolhaImpressora();
}

// The chosen printer becomes the selected one, and a recognised name picks
// the model (so it wins over the model the caller passed in).
void TTextSetupForm::EscolhaImpressora() {
    // The index is -1 when there are no printers, and nothing is selected then.
    if (IMPRESSORAS->currentIndex() < 0) return;
    const AnsiString name = FromQString(IMPRESSORAS->currentText());
    SelectPrinter(name);
    // ModeloPelaImpressora receives the printer name together with the model chosen now, and its
    // result becomes the list's choice.
    MODELOS->setCurrentIndex(
        static_cast<int>(ModeloPelaImpressora(name, static_cast<TModelo>(MODELOS->currentIndex()))));
}

void TTextSetupForm::SelPagClick() {
    // Tudo resets the range to 1..9999 and locks the fields; Paginas unlocks them and keeps their
    // values.
    if (SELPAG0->isChecked()) {
        PAGINI->setText("1");
        PAGFIM->setText("9999");
        PAGINI->setEnabled(false);
        PAGFIM->setEnabled(false);
    } else {
        PAGINI->setEnabled(true);
        PAGFIM->setEnabled(true);
    }
}

void TTextSetupForm::PagIniExit() {
    try {
        // A value below 1 becomes "1"; text StrToInt rejects raises an Exception, whose message is
        // shown.
        if (StrToInt(FromQString(PAGINI->text())) < 1) PAGINI->setText("1");
    } catch (const Exception& e) {
        dialogs_.ShowMessage({AttentionCaption(), e.Message(), TMsgDlgType::mtError, mbOK, mrOK});
    }
}

void TTextSetupForm::Step(int delta) {
    // Text that does not parse counts as 1, and the result stays in 1..50: "50" plus one stays 50,
    // an empty field minus one gives 1.
    int32_t n = StrToIntDef(FromQString(COPIAS->text()), 1) + delta;
    COPIAS->setText(QString::number(std::clamp(n, 1, 50)));
}

bool TTextSetupForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == PAGINI) PagIniExit();
        // Leaving the printer list applies the printer again, as changing the index does.
        if (watched == IMPRESSORAS && shown_) EscolhaImpressora();
    }
    if (event->type() == QEvent::KeyPress && (watched == COPIAS || watched == PAGINI || watched == PAGFIM)) {
        // Typed characters: digits, backspace and Ctrl+V only. Keys that
        // type nothing (arrows, Tab, Enter) keep their meaning.
        auto* key = static_cast<QKeyEvent*>(event);
        const QString t = key->text();
        if (t.isEmpty()) return false;
        const QChar c = t.at(0);
        if (c.isDigit() && c.unicode() < 128) return false;
        // 8 is backspace and 22 is the character Ctrl+V types.
        if (c.unicode() == 8 || c.unicode() == 22) return false;
        // Enter, Tab and Esc pass so the default button, focus changes and closing keep working.
        if (c.unicode() == '\r' || c.unicode() == '\t' || c.unicode() == 27) return false;
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// With the preview up Cancel is hidden: the dialog then only leaves by OK,
// since cancelling would discard the very job the preview shows.
void TTextSetupForm::reject() {
    // QDialog sends Esc and closing through reject as well, so with Cancel hidden those are
    // blocked too.
    if (CANCELAR->isHidden()) return;
    QDialog::reject();
}

TSetupChoice TTextSetupForm::Choice() const {
    TSetupChoice c;
    c.printer = FromQString(IMPRESSORAS->currentText());
    // An index of -1, an empty list, becomes the first model.
    c.model = static_cast<TModelo>(std::max(0, MODELOS->currentIndex()));
    c.allPages = SELPAG0->isChecked();
    // The page and copy fields are returned as typed, without conversion.
    c.firstPage = FromQString(PAGINI->text());
    c.lastPage = FromQString(PAGFIM->text());
    c.copies = FromQString(COPIAS->text());
    c.preview = PREVIEW->isChecked();
    return c;
}

}  // namespace nota
