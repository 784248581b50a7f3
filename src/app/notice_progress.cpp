#include "app/notice_progress.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/qt_text.h"

namespace nota {
namespace {

// Esc and the close button ask, as "Cancelar" does; the window itself goes
// only when the delivery has ended.
class ProgressDialog : public QDialog {
public:
    using QDialog::QDialog;
    std::function<void()> OnCancel;

protected:
    void reject() override {
        if (OnCancel) OnCancel();
    }
};

}  // namespace

AnsiString NoticeStageText(TMailStatus status, const AnsiString& host) {
    switch (status) {
        case pmsStartProcess:
        case pmsConfigHeaders:
        case pmsAddingMimeParts: return "Preparando a mensagem...";
        case pmsLoginSMTP: return Ansi("Conectando ao servidor de e-mail ") + host + "...";
        case pmsStartSends:
        case pmsSendTo:
        case pmsSendCC:
        case pmsSendBCC: return Ansi("Informando os destinatários...");
        case pmsSendData: return "Enviando a mensagem...";
        case pmsLogoutSMTP: return Ansi("Mensagem entregue; encerrando a conexão...");
        default: return {};
    }
}

TNoticeProgress::TNoticeProgress(QWidget* parent, TMailSender& sending, const AnsiString& title, bool stoppable)
    : sending_(sending) {
    auto* dialog = new ProgressDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                  (stoppable ? Qt::WindowCloseButtonHint : Qt::WindowType(0)));
    dialog_.reset(dialog);
    dialog->setObjectName("NoticeProgress");
    dialog->setWindowTitle(QStringLiteral("Cancelamento de Notas"));
    dialog->setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 16, 20, 14);
    auto* heading = new QLabel(ToQString(title), dialog);
    heading->setObjectName("Title");
    heading->setWordWrap(true);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    stage_ = new QLabel(ToQString(NoticeStageText(pmsStartProcess, {})), dialog);
    stage_->setObjectName("Stage");
    stage_->setWordWrap(true);
    auto* bar = new QProgressBar(dialog);
    bar->setRange(0, 0);  // no end known: the bar moves while events are pumped
    bar->setTextVisible(false);
    cancel_ = new QPushButton(QStringLiteral("Cancelar"), dialog);
    cancel_->setObjectName("Cancelar");
    cancel_->setVisible(stoppable);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    layout->addWidget(heading);
    layout->addWidget(stage_);
    layout->addWidget(bar);
    layout->addLayout(buttons);
    dialog->setMinimumWidth(420);
    if (stoppable) {
        dialog->OnCancel = [this] { CancelAsked(); };
        QObject::connect(cancel_, &QPushButton::clicked, dialog, [this] { CancelAsked(); });
    }
    // Every wait on the server pumps the events, so this window paints and
    // takes the click.
    sending_.OnWaiting = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 30); };
    sending_.WaitingEvery = 50;
    // Painted at the first wait. No events are served before the send has
    // started: a "Cancelar" taken now would ask a send not yet under way.
    dialog->show();
}

TNoticeProgress::~TNoticeProgress() { sending_.OnWaiting = nullptr; }

void TNoticeProgress::Stage(TMailStatus status) {
    // After "Cancelar" the text says what became of it.
    if (cancelAsked_) return;
    const AnsiString text = NoticeStageText(status, sending_.Host());
    if (text.empty()) return;
    stage_->setText(ToQString(text));
}

void TNoticeProgress::CancelAsked() {
    if (cancelAsked_) return;
    cancelAsked_ = true;
    cancel_->setEnabled(false);
    stage_->setText(sending_.Stop() ? QStringLiteral("Interrompendo o envio...")
                                    : QString::fromUtf8("A mensagem já está com o servidor de e-mail; aguardando a "
                                                        "confirmação..."));
}

}  // namespace nota
