/*
 * Runs at close. When a background notice is still being delivered, it releases the
 * single-instance lock and shows a small counting window until every delivery ends.
 */
#include "app/closing_notices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "app/single_instance.h"
#include "mail/mail_sender_thread.h"

namespace nota {

void FinishNoticesAfterClose(TSingleInstance* guard) {
    if (WaitForMailSenderThreads(0)) return;
    if (guard) guard->Release();

    QWidget box(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    box.setObjectName("EnviandoAviso");
    box.setWindowTitle(QApplication::applicationName());
    auto* layout = new QVBoxLayout(&box);
    auto* label = new QLabel(&box);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(260);
    layout->addWidget(label);
    QElapsedTimer clock;
    clock.start();
    auto show = [&] { label->setText(QStringLiteral("Enviando aviso... %1 s").arg(clock.elapsed() / 1000)); };
    show();
    box.show();
    // Waits without limit. The callback pumps events for up to 50 ms at a time, so the status
    // handlers run and the counter refreshes.
    WaitForMailSenderThreads(-1, [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        show();
    });
}

}  // namespace nota
