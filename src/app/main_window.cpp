#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QScreen>
#include <QValidator>
#include <functional>

#include "app/app_context.h"
#include "app/button_pictures.h"
#include "app/data_module.h"
#include "app/loaded_sale.h"
#include "app/notice_progress.h"
#include "app/program.h"
#include "app/receipt_roll.h"
#include "app/rpt_venda_a4.h"
#include "app/text_printer_windows.h"
#include "app/cancellation_notice.h"
#include "app/sale_cancellation.h"
#include "app/sale_deletion.h"
#include "app/sale_lookup.h"
#include "app/sale_questions.h"
#include "app/sale_writes.h"
#include "app/single_instance.h"
#include "core/numfmt.h"
#include "ui/db_grid.h"
#include "ui/focus_ring.h"
#include "report/window/report_printing.h"
#include "ui/qt_text.h"

namespace nota {
namespace {

// The bars' colour, 10440704 in the 0x00BBGGRR layout.
const QColor kBarColour(0x00, 0x50, 0x9F);
// The window's face: the suite's forms are drawn in "MS Sans Serif", which
// we draw in Liberation Sans: it keeps Arial's metrics, close to the boxes
// the captions were laid out for, where DejaVu Sans is wider and would
// clip. Asking for it by name spares the font database a fallback search
// for a face that is never installed.
constexpr char kFace[] = "Liberation Sans";

QFont Face(int pixelHeight, bool bold = false) {
    QFont f(QString::fromLatin1(kFace));
    f.setPixelSize(pixelHeight);
    f.setBold(bold);
    return f;
}

void Paint(QWidget* w, QPalette::ColorRole role, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
}

QLabel* MakeLabel(QWidget* parent, const char* utf8, QRect geometry, int pixelHeight, const QColor& colour) {
    auto* label = new QLabel(QString::fromUtf8(utf8), parent);
    label->setGeometry(geometry);
    label->setFont(Face(pixelHeight, true));
    Paint(label, QPalette::WindowText, colour);
    return label;
}

// The search bar's tall buttons carry the picture above the caption, so
// the longer captions fit their 113 pixels.
QToolButton* MakeTallButton(QWidget* parent, const char* utf8, QRect geometry, const QIcon& picture) {
    auto* b = new QToolButton(parent);
    b->setText(QString::fromUtf8(utf8));
    b->setIcon(picture);
    b->setIconSize(QSize(16, 16));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setGeometry(geometry);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

QPushButton* MakeButton(QWidget* parent, const char* utf8, QRect geometry, const QIcon& picture) {
    auto* b = new QPushButton(picture, QString::fromUtf8(utf8), parent);
    b->setGeometry(geometry);
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(picture.availableSizes().value(0));
    b->setAutoDefault(false);
    return b;
}

// Letters typed into the search box become upper case by the Windows-1252
// rules (joão gives JOÃO); characters the code page lacks stay as typed.
class TUpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (QChar& ch : input) {
            const int b = CodePointToCp1252(ch.unicode());
            if (b < 0) continue;
            const char32_t up = Cp1252ToCodePoint(AnsiUpperChar(static_cast<unsigned char>(b)));
            if (up <= 0xFFFF) ch = QChar(static_cast<char16_t>(up));
        }
        return Acceptable;
    }
};

// The search box: Enter runs a search, Down goes to the sale list, and a
// letter typed with Alt is an accelerator, never text (without a control
// for it the letter used to land in the box).
class TSearchBox : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> OnEnter;
    std::function<void()> OnDown;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const Qt::KeyboardModifiers m = event->modifiers();
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && OnEnter) {
            OnEnter();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Down && !(m & ~Qt::KeypadModifier) && OnDown) {
            OnDown();
            event->accept();
            return;
        }
        // Ctrl+Alt is how some keyboards type @ and other characters.
        if ((m & Qt::AltModifier) && !(m & Qt::ControlModifier)) {
            event->ignore();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

}  // namespace

TCancelamentoNota::TCancelamentoNota(TAppContext& app, TDM& dm, TSingleInstance* guard, QWidget* parent)
    : TCancelamentoNotaData(dm),
      QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      App(app),
      DM(dm) {
    setObjectName("CancelamentoNota");
    setFixedSize(kClientWidth, kClientHeight);
    setFont(Face(11));
    setAutoFillBackground(true);
    Paint(this, QPalette::Window, Qt::white);
    Paint(this, QPalette::WindowText, Qt::black);

    CreateControls();
    CreateGrids();
    SetTabOrder();

    // The mail component's design values; the notice sets the server's at
    // run time from the settings.
    MailSender1.SetHost("127.0.0.1");
    MailSender1.SetPort("465");
    MailSender1.SetSSL(true);
    MailSender1.SetTLS(false);
    MailSender1.SetAttempts(3);
    MailSender1.Subject = "Cancelamento de Notas";
    MailSender1.DefaultCharset = TMimeChar::UTF_8;
    MailSender1.IDECharset = TMimeChar::CP1252;
    MailSender1.OnMailProcess = [this](TMailSender& mail, TMailStatus status) {
        NoticeStatus(mail, status, DM.MyConnection1, Log);
        if (status == pmsError && mail.Stopped())
            Status.NoticeStopped(static_cast<int64_t>(mail.Tag));
        else
            Status.NoticeEvent(status, static_cast<int64_t>(mail.Tag), mail.LastError());
        if (noticeProgress_) noticeProgress_->Stage(status);
    };
    Status.OnChange = [this] { ShowStatus(); };
    Log.OnLine = [this](const AnsiString& line) { mmoProcesso->appendPlainText(ToQString(line)); };

    // The receipt roll goes through the spooler with the Epson codes; the
    // preview looks like tractor-fed striped paper.
    TextPrinter1.UsaGerenciadorImpr = true;
    TextPrinter1.TestarPorta = false;
    TextPrinter1.OpcoesPreview.PaginaZebrada = true;
    TextPrinter1.OpcoesPreview.Remalina = true;
    textUi_ = MakeTextPrinterWindows();
    TextPrinter1.SetUi(textUi_.get());
    graphics_ = MakeGraphicsPrinter();
    TextPrinter1.SetGraphicsPrinter(graphics_.get());

    Timer1.setInterval(500);
    QObject::connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    // The guard runs once the components are loaded, before the creation
    // handler; a second copy still finishes building its window.
    if (guard) guard->WindowLoaded(this);
    FormCreate();
}

TCancelamentoNota::~TCancelamentoNota() = default;

void TCancelamentoNota::CreateControls() {
    GroupBox1 = new QFrame(this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(0, 0, kClientWidth, 63);
    GroupBox1->setAutoFillBackground(true);
    Paint(GroupBox1, QPalette::Window, kBarColour);

    // Alt+D, Alt+N and Alt+L reach the box and the two searches from
    // anywhere in the window.
    Label1 = MakeLabel(GroupBox1, "&Digite os Dados", {7, 7, 147, 24}, 19, Qt::white);
    Label1->setObjectName("Label1");

    auto* box = new TSearchBox(GroupBox1);
    box->OnEnter = [this] { edtLocalizarEnter(); };
    box->OnDown = [this] { DBGrid1->setFocus(Qt::TabFocusReason); };
    edtLocalizar = box;
    Label1->setBuddy(edtLocalizar);
    edtLocalizar->setObjectName("edtLocalizar");
    edtLocalizar->setGeometry(4, 32, 605, 22);
    edtLocalizar->setFont(Face(13));
    edtLocalizar->setValidator(new TUpperCaseValidator(edtLocalizar));

    BitBtn3 = MakeTallButton(GroupBox1, "&Nº da Nota", {629, 16, 113, 41}, SearchNumberPicture());
    BitBtn3->setObjectName("BitBtn3");
    BitBtn4 = MakeTallButton(GroupBox1, "Nome do C&liente", {745, 16, 113, 41}, SearchCustomerPicture());
    BitBtn4->setObjectName("BitBtn4");
    QObject::connect(BitBtn3, &QToolButton::clicked, this, [this] { BitBtn3Click(); });
    QObject::connect(BitBtn4, &QToolButton::clicked, this, [this] { BitBtn4Click(); });

    Label2 = MakeLabel(this, "Parcelas Crediario", {264, 144, 219, 29}, 23, Qt::black);
    Label2->setObjectName("Label2");
    Label3 = MakeLabel(this, "Produtos Vendidos", {256, 420, 223, 29}, 23, Qt::black);
    Label3->setObjectName("Label3");

    mmoProcesso = new QPlainTextEdit(this);
    mmoProcesso->setObjectName("mmoProcesso");
    mmoProcesso->setGeometry(657, 436, 201, 145);
    mmoProcesso->setReadOnly(true);
    mmoProcesso->setPlainText("mmoProcesso");

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(0, kClientHeight - 37, kClientWidth, 37);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setAutoFillBackground(true);
    Paint(Panel1, QPalette::Window, kBarColour);

    BitBtn5 = MakeButton(Panel1, "&Cancela Venda", {4, 6, 105, 25}, CancelSalePicture());
    BitBtn5->setObjectName("BitBtn5");
    BitBtn5->setToolTip("Cancelar a Venda");
    BitBtn6 = MakeButton(Panel1, "&Imprimir Venda", {111, 6, 105, 25}, PrintPicture());
    BitBtn6->setObjectName("BitBtn6");
    BitBtn6->setToolTip("Reimprimir a Venda");
    BitBtn2 = MakeButton(Panel1, "Cancelar", {219, 6, 105, 25}, CancelPicture());
    BitBtn2->setObjectName("BitBtn2");
    QObject::connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    QObject::connect(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
    QObject::connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });

    Label4 = MakeLabel(Panel1, "Aguarde um momento !!!", {330, 4, 527, 25}, 19, Qt::white);
    Label4->setObjectName("Label4");
    Label4->setAlignment(Qt::AlignCenter);
    Label4->hide();

    // Beside the sale list, in the free space left of its installments' title.
    lblQtdVendas = MakeLabel(this, "", {8, 148, 240, 22}, 13, Qt::black);
    lblQtdVendas->setObjectName("lblQtdVendas");

    FocusRing = new TFocusRing(this);
}

void TCancelamentoNota::CreateGrids() {
    DBGrid1 = new TDBGrid(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setGeometry(0, 63, kClientWidth, 79);
    DBGrid1->SetDataSource(&Data.dssaida, {
                                              {"Codigonota", Ansi("Nº Controle"), 64},
                                              {"Data", "", 64},
                                              {"Codigocliente", "Codigo", 64},
                                              {"Cliente", "Nome do Cliente", 304},
                                              {"Total", "Total R$", 64},
                                              {"Valor", "Parcela R$", 64},
                                              {"Condicao", Ansi("Condição"), 154},
                                          });
    DBGrid2 = new TDBGrid(this);
    DBGrid2->setObjectName("DBGrid2");
    DBGrid2->setGeometry(0, 176, 859, 241);
    DBGrid2->SetDataSource(&Data.dsReceber, {
                                                {"Controles", Ansi("Nº Controle"), 58},
                                                {"DataEmissao", Ansi("Dt.Emissão"), 64},
                                                {"DataVenc", "Dt.Venc.", 64},
                                                {"DataQuitacao", Ansi("Dt.Quitação"), 64},
                                                {"CodigoCliente", "Codigo", 64},
                                                {"Nome", "Nome do Cliente", 304},
                                                {"Total", "Total R$", 64},
                                                {"Valor", "Parcela R$", 64},
                                                {"TotalPg", "T.Pago R$", 64},
                                            });
    DBGrid3 = new TDBGrid(this);
    DBGrid3->setObjectName("DBGrid3");
    DBGrid3->setGeometry(0, 454, 649, 132);
    DBGrid3->SetDataSource(&Data.dsItensSaida, {
                                                   {"Codigonota", Ansi("Nº Controle"), 64},
                                                   {"Codigoproduto", "Codigo", 56},
                                                   {"Produto", Ansi("Descrição do Produto"), 304},
                                                   {"Qt", "Qtd.:", 56},
                                                   {"Total", "Total R$", 64},
                                                   {"CodigoFuncionario", "Cod.Func.o", 64},
                                               });
    // The "Total R$" columns hold sale totals up to 999.999,99; at 64 pixels
    // a total of a thousand or more in the money format ("R$ 1.136,70") was
    // cut off. They grow into the grids' free space when the face needs it.
    const double largest = 999999.99;
    DBGrid1->WidenColumnFor(4, ToQString(FormatFloat("#,##0.00", largest)));
    DBGrid2->WidenColumnFor(6, ToQString(FormatFloat("#,##0.00", largest)));
    DBGrid3->WidenColumnFor(4, ToQString(FormatMoney(largest)));
    // Selecting another sale in the list loads its details, so the buttons
    // act on the sale the operator sees selected.
    QObject::connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, &gridEvents_,
                     [this] { DBGrid1RowChanged(); });
    for (TDBGrid* g : {DBGrid1, DBGrid2, DBGrid3})
        g->OnKeyDown = [this, g](QKeyEvent& key, bool& handled) { DBGridKeyDown(*g, key, handled); };
    // The count and the buttons follow the lists whatever moved them: at
    // once, and again once the action that moved them has finished (the
    // loaded sale is settled only after its details are read).
    saleStateLater_.setSingleShot(true);
    saleStateLater_.setInterval(0);
    QObject::connect(&saleStateLater_, &QTimer::timeout, this, [this] { ShowSaleState(); });
    auto follow = [this] {
        ShowSaleState();
        saleStateLater_.start();
    };
    for (TDBGrid* g : {DBGrid1, DBGrid2, DBGrid3})
        QObject::connect(g->GridModel(), &QAbstractItemModel::modelReset, &gridEvents_, follow);
    QObject::connect(DBGrid1->GridModel(), &TDataSetGridModel::currentRowChanged, &gridEvents_, follow);
}

void TCancelamentoNota::SetTabOrder() {
    QWidget* order[] = {edtLocalizar, BitBtn3,     BitBtn4, BitBtn2, BitBtn5,
                        BitBtn6,      mmoProcesso, DBGrid1, DBGrid2, DBGrid3};
    for (size_t i = 0; i + 1 < std::size(order); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
    edtLocalizar->setFocus();
}

void TCancelamentoNota::FormCreate() {
    ShowSaleState();
    setWindowTitle(ToQString(ComposeCaption(App.NomeUsuario(), DM.StoreName(), DM.MyConnection1.Database(),
                                            DM.MyConnection1.ServerInUse())));
}

void TCancelamentoNota::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!centred_) {
        centred_ = true;
        if (QScreen* s = screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(s->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    // A failed notice stays visible even when the window comes back from
    // the task bar: it lasts until the next search.
    if (Status.Mode() != TStatusLine::TMode::Warning) Status.Hide();
}

void TCancelamentoNota::closeEvent(QCloseEvent* event) {
    Data.DeactivateForClose();
    Timer1.stop();
    event->accept();
}

void TCancelamentoNota::ShowSaleState() {
    const bool actionable = SaleListOnLoadedSale(Data);
    BitBtn5->setVisible(actionable);
    BitBtn6->setVisible(actionable);
    if (!Data.MySaida.Active()) {
        lblQtdVendas->clear();
        return;
    }
    const int n = Data.MySaida.RecordCount();
    lblQtdVendas->setText(n == 1 ? QStringLiteral("1 venda na lista") : QStringLiteral("%1 vendas na lista").arg(n));
}

void TCancelamentoNota::ShowStatus() {
    const TStatusLine::TMode mode = Status.Mode();
    if (mode == TStatusLine::TMode::Hidden) {
        Timer1.stop();
        Label4->hide();
        return;
    }
    const QString text = ToQString(Status.Text());
    // A long reason is cut to the label's width; the whole of it is in
    // the tooltip and in the log.
    Label4->setText(Label4->fontMetrics().elidedText(text, Qt::ElideRight, Label4->width() - 4));
    Label4->setToolTip(text);
    Paint(Label4, QPalette::WindowText, mode == TStatusLine::TMode::Warning ? QColor(0xFF, 0xD8, 0x00) : Qt::white);
    if (mode == TStatusLine::TMode::Blinking) {
        if (!Timer1.isActive()) {
            Timer1.start();
            Label4->show();
        }
        return;
    }
    Timer1.stop();
    Label4->show();
}

void TCancelamentoNota::BitBtn3Click() {
    Status.SearchStarted();
    const TLookupOutcome r = SearchByNumber(Data, FromQString(edtLocalizar->text()));
    ShowSaleState();
    if (r != TLookupOutcome::Found) edtLocalizar->setFocus();
}

void TCancelamentoNota::BitBtn4Click() {
    Status.SearchStarted();
    const TLookupOutcome r = SearchByCustomer(Data, FromQString(edtLocalizar->text()));
    ShowSaleState();
    if (r != TLookupOutcome::Found) edtLocalizar->setFocus();
}

void TCancelamentoNota::edtLocalizarEnter() {
    if (SearchesByNumber(FromQString(edtLocalizar->text())))
        BitBtn3Click();
    else
        BitBtn4Click();
}

void TCancelamentoNota::BitBtn2Click() {
    close();
    Status.Hide();
}

void TCancelamentoNota::BitBtn6Click() {
    // Both prints are of the sale whose details are on screen, never of
    // what the search box holds now.
    if (Data.LoadedSale.empty()) return;
    const AnsiString sale = Data.LoadedSale;
    TReceiptSources sources{DM.tbConfiguracao, Data.MySaida, Data.MyReceber, Data.MyItensSaida, &DM.tbCliente};
    // The roll mixes the sale row with the loaded details: not when the
    // sale list has moved to another sale.
    ReprintSale(
        App, TextPrinter1, sources,
        [this, sale] {
            RunRptVendaA4(DM.MyConnection1, sale, [](TBandReport& report) { InstallReportWindows(report); });
        },
        [this] {
            ReconnectIfLost(Data);
            return LoadedSaleIsCurrent(Data);
        });
    // A reprint changes nothing: the sale is still there to act on.
    ShowSaleState();
}

void TCancelamentoNota::BitBtn5Click() {
    TCancelView view;
    view.Confirm = [this](const TNoticeValues& sale) { return ConfirmSale(App, TSaleQuestion::Cancel, sale); };
    view.HideCancelButton = [this] { ShowSaleState(); };
    view.StartStatus = [this](const AnsiString& text) { Status.StartBlinking(text); };
    view.SetStatus = [this](const AnsiString& text) { Status.SetText(text); };
    const TNoticeContext context{App.Settings(), DM.StoreName(), App.NomeUsuario()};
    CancelSale(Data, MailSender1, Log, context, view);
    ShowSaleState();
}

void TCancelamentoNota::DBGrid1RowChanged() {
    ErrorReportOf(App).Run([this] { FollowSaleList(Data); });
    // The buttons may have been refreshed before the details followed.
    ShowSaleState();
}

void TCancelamentoNota::Timer1Timer() {
    // What already waits in the queue (paints, input) is handled first: the
    // toggle is queued behind it, with no event loop run from inside the
    // tick. A search or a close in between ends the blinking for good.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (Timer1.isActive() && Status.Mode() == TStatusLine::TMode::Blinking)
                Label4->setVisible(!Label4->isVisible());
        },
        Qt::QueuedConnection);
}

void TCancelamentoNota::DBGridKeyDown(TDBGrid& grid, QKeyEvent& key, bool& handled) {
    const Qt::KeyboardModifiers held =
        key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key.key() != Qt::Key_Delete || !(held & Qt::ControlModifier)) return;
    if (held == Qt::ControlModifier) {  // Ctrl alone: swallowed
        handled = true;
        return;
    }
    handled = true;
    // The installment and item lists delete their current row after a
    // question that names it, and the log says what went.
    if (&grid != DBGrid1) {
        DeleteDetailRow(Data, &grid == DBGrid2 ? TDetailList::Installments : TDetailList::Items, Log);
        return;
    }
    // The sale list's row deletion runs the whole deletion: the question
    // that names the sale, the notice, the stock and the dependent rows
    // with the sale row itself.
    if (!Data.MySaida.Active() || Data.MySaida.IsEmpty()) return;
    DeleteSaleRow();
}

void TCancelamentoNota::DeleteSaleRow() {
    TDeleteView view;
    view.Confirm = [this](const TNoticeValues& sale) { return ConfirmSale(App, TSaleQuestion::Delete, sale); };
    // The notice is delivered in this thread: a modal window shows how far
    // it got and, for the deletion's own notice, lets the operator stop it.
    view.NoticeBusy = [this](TMailSender* sending, bool stoppable) {
        if (sending != nullptr) {
            Status.BeginBusy(Ansi("Enviando o aviso de exclusão, aguarde..."));
            const AnsiString title =
                stoppable
                    ? Ansi("Enviando o aviso de exclusão da venda ") + IntToStr(static_cast<int64_t>(sending->Tag))
                    : Ansi("Enviando o aviso de que a exclusão não se completou e a venda continua registrada");
            noticeProgress_ = std::make_unique<TNoticeProgress>(this, *sending, title, stoppable);
        } else {
            noticeProgress_.reset();
            Status.EndBusy();
        }
    };
    const TNoticeContext context{App.Settings(), DM.StoreName(), App.NomeUsuario()};
    DeleteSale(Data, MailSender1, Log, context, view);
    ShowSaleState();
}

}  // namespace nota
