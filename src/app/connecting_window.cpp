/*
 * Keeps the interface alive while the database login runs. CreateDataModuleShowingLogin loads the
 * settings and starts the login on another thread. Unless the login is already done, it runs a
 * local event loop that checks it every 20 ms. TConnectingWindow appears only once showAfter has
 * passed and updates its elapsed time every quarter second.
 */
#include "app/connecting_window.h"

#include <QEventLoop>
#include <QLabel>
#include <QVBoxLayout>
#include <future>

#include "app/app_context.h"
#include "app/data_module.h"
#include "app/single_instance.h"
#include "ui/qt_text.h"

namespace nota {

TConnectingWindow::TConnectingWindow(const AnsiString& server, QWidget* parent)
    // No close box: the login cannot be called off halfway, and a closed
    // window would bring back the silence it is there to end.
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("ConnectingWindow");
    setWindowTitle(QStringLiteral("Cancelamento de Notas"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    Message = new QLabel(ToQString(Ansi("Conectando ao servidor ") + server + "..."), this);
    Message->setObjectName("Message");
    QFont bold = Message->font();
    bold.setBold(true);
    Message->setFont(bold);
    Elapsed = new QLabel(this);
    Elapsed->setObjectName("Elapsed");
    layout->addWidget(Message);
    layout->addWidget(Elapsed);
    setMinimumWidth(340);
    clock_.start();
    Tick();
    QObject::connect(&ticker_, &QTimer::timeout, this, [this] { Tick(); });
    ticker_.start(250);
}

QString TConnectingWindow::ElapsedText(qint64 seconds) {
    // Shows minutes and zero-padded seconds: 75 gives 1:15 and 5 gives 0:05.
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void TConnectingWindow::Tick() { Elapsed->setText(QStringLiteral("Tempo: ") + ElapsedText(clock_.elapsed() / 1000)); }

void CreateDataModuleShowingLogin(TDM& dm, TSingleInstance* guard, std::chrono::milliseconds showAfter) {
    // The settings load on this thread, so the server name shown in the window is read before the
    // login thread runs.
    dm.LoadSettings();
    std::future<void> login = std::async(std::launch::async, [&dm] { dm.OpenConnection(); });
    if (login.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        TConnectingWindow window(dm.App.Settings().Servidor);
        if (guard) guard->Serve(&window);
        QEventLoop loop;
        QElapsedTimer waited;
        waited.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (login.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready) {
                loop.quit();
                return;
            }
            if (!window.isVisible() && waited.elapsed() >= showAfter.count()) window.show();
        });
        poll.start(20);
        loop.exec();
        // The guard stops pointing at the window before the window goes out of scope.
        if (guard) guard->Serve(nullptr);
    }
    login.get();  // the login's error, raised here on this thread
    // Reached only when get() did not raise, so the tables open only on a connection that logged
    // in.
    dm.OpenTables();
}

}  // namespace nota
