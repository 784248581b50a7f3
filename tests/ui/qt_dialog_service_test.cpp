// The dialog service on the screen, offscreen: the Abort/Retry question of
// the print engine, line breaks as the engines write them, the file dialog's
// filters and answer, and the input query's text in Windows-1252.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "ui/qt_dialog_service.h"

namespace nota {
namespace {

// Runs `act` on the first modal window of type T that opens.
template <typename T>
void WhenModal(const std::function<void(T*)>& act) {
    // The dialog opens inside a blocking modal call, so a parentless timer polls for it every 20
    // ms. It must be armed before that call, and once it finds the dialog it stops and deletes
    // itself with deleteLater.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [act, poll] {
        // There is no active modal widget until the dialog opens, and the cast yields null for a
        // modal window of another type, so polling goes on.
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!w) return;
        poll->stop();
        poll->deleteLater();
        act(w);
    });
    poll->start(20);
}

TEST(QtDialogService, AbortRetryDefaultsToRetryAndClosingIsAbort) {
    TQtDialogService service;
    // Caption, text, icon type, buttons and the default result, which is mrRetry.
    const TMessageRequest question{Ansi("Atenção"), "Impressora Sem Papel", TMsgDlgType::mtWarning, mbAbortRetry,
                                   mrRetry};
    struct Case {
        const char* name;
        std::function<void(QMessageBox*)> act;
        TModalResult expected;
    };
    // The three ways a person can close the box, each with the result the print engine must get
    // back.
    const Case cases[] = {
        {"Enter presses the default", [](QMessageBox* b) { b->defaultButton()->click(); }, mrRetry},
        {"Escape or the close button", [](QMessageBox* b) { b->reject(); }, mrAbort},
        {"Abort", [](QMessageBox* b) { b->button(QMessageBox::Abort)->click(); }, mrAbort},
    };
    for (const Case& c : cases) {
        int buttons = 0;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // What the box looked like is captured in the callback and checked once ShowMessage
        // returns.
        WhenModal<QMessageBox>([&](QMessageBox* b) {
            buttons = static_cast<int>(b->buttons().size());
            icon = b->icon();
            c.act(b);
        });
        EXPECT_EQ(service.ShowMessage(question), c.expected) << c.name;
        // Exactly the two buttons Abort and Retry, nothing added.
        EXPECT_EQ(buttons, 2) << c.name;
        EXPECT_EQ(icon, QMessageBox::Warning) << c.name;
    }
}

// The saved-file errors put "\r\r" between their lines, as the platform's
// boxes break lines; a box on Qt must break them the same way.
TEST(QtDialogService, CarriageReturnsBreakLines) {
    TQtDialogService service;
    // "\r\r" becomes "\n\n", "\r\n" becomes a single "\n", and a bare "\n" stays as it is.
    const struct {
        const char* text;
        QString shown;
    } cases[] = {
        {"Erro na abertura do arquivo...\r\rArquivo: x", "Erro na abertura do arquivo...\n\nArquivo: x"},
        {"um\r\ndois", "um\ndois"},
        {"um\ndois", "um\ndois"},
    };
    for (const auto& c : cases) {
        QString shown;
        WhenModal<QMessageBox>([&](QMessageBox* b) {
            shown = b->text();
            b->accept();
        });
        service.ShowMessage({Ansi("Atenção"), c.text, TMsgDlgType::mtError, mbOK, mrOK});
        EXPECT_EQ(shown, c.shown) << c.text;
    }
}

TEST(QtDialogService, SaveFileOffersBothCasesAndAnswersThePathAndFilter) {
    TQtDialogService service;
    const std::string dir = QDir::tempPath().toStdString();
    QStringList filters;
    WhenModal<QFileDialog>([&](QFileDialog* d) {
        filters = d->nameFilters();
        d->selectNameFilter(filters.value(1));
        d->selectFile(QString::fromStdString(dir + "/relatorio.TXT"));
        static_cast<QDialog*>(d)->accept();  // the file dialog's own accept is not public
    });
    const std::optional<TFileChoice> chosen = service.SaveFile(
        Ansi("Salvar relatório como..."),
        {Ansi("Relatório TextPrinter (*.RTX)"), Ansi("Arquivo Texto (*.TXT)"), "PDF (*.pdf)"}, dir + "/Venda");
    // Each pattern gains its other-case spelling after the given one: "*.RTX" gains "*.rtx" and
    // "*.pdf" gains "*.PDF". The descriptions are passed through, and the service supplies the
    // UTF-8 text.
    EXPECT_EQ(filters, (QStringList{QString::fromUtf8("Relatório TextPrinter (*.RTX *.rtx)"),
                                    "Arquivo Texto (*.TXT *.txt)", "PDF (*.pdf *.PDF)"}));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->path, dir + "/relatorio.TXT");
    EXPECT_EQ(chosen->filterIndex, 2);

    // Rejecting the dialog yields an empty optional rather than a path.
    WhenModal<QFileDialog>([](QFileDialog* d) { d->reject(); });
    EXPECT_FALSE(service.OpenFile("Abrir", {"PDF (*.pdf)"}, dir).has_value());
}

TEST(QtDialogService, InputQueryAnswersWindows1252AndCancelKeepsTheValue) {
    TQtDialogService service;
    QString label, initial;
    // The label and initial text are captured. The new text is set as UTF-8, and the service must
    // hand it back in Windows-1252.
    WhenModal<QInputDialog>([&](QInputDialog* d) {
        label = d->labelText();
        initial = d->textValue();
        d->setTextValue(QString::fromUtf8("página 2"));
        d->accept();
    });
    AnsiString value = "1";
    EXPECT_TRUE(service.InputQuery(Ansi("Acesso rápido"), Ansi("Qual página deseja ver ?"), value));
    EXPECT_EQ(label, QString::fromUtf8("Qual página deseja ver ?"));
    EXPECT_EQ(initial, "1");
    EXPECT_EQ(value, Ansi("página 2"));

    // The text is changed and then rejected. InputQuery returns false and the value keeps the
    // earlier answer, not "outra".
    WhenModal<QInputDialog>([](QInputDialog* d) {
        d->setTextValue("outra");
        d->reject();
    });
    EXPECT_FALSE(service.InputQuery("?", "?", value));
    EXPECT_EQ(value, Ansi("página 2"));
}

}  // namespace
}  // namespace nota
