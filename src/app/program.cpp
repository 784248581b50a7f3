#include "app/program.h"

#include <QFileInfo>
#include <QTimer>
#include <iostream>
#include <memory>

#include "app/closing_notices.h"
#include "app/connecting_window.h"
#include "app/data_module.h"
#include "app/error_texts.h"
#include "app/main_window.h"
#include "app/settings.h"
#include "app/single_instance.h"
#include "core/locale.h"
#include "mail/mail.h"
#include "ui/error_report.h"
#include "ui/qt_dialog_service.h"
#include "ui/qt_translations.h"
#include "ui/qt_ui_dispatcher.h"

namespace nota {

void SetUpOperatorTexts(QCoreApplication& app) {
    InstallQtTranslations(app);
    SetErrorPreface([](const std::exception& e) { return ErrorPreface(e, AdminSettings()); });
}

int RunProgram(int argc, char** argv, const TProgramHooks& hooks) {
    // The operator is the second argument; the suite passes something else
    // before it.
    const AnsiString operatorName = argc > 2 ? Utf8ToCp1252(argv[2]) : AnsiString{};

    TApplication app(argc, argv);
    // The guard's lock is taken before any window exists, and after the
    // application object: the guard tries its lock on a worker thread, and
    // whichever thread first touches Qt becomes Qt's main thread.
    TSingleInstance guard(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName());
    SetApplicationTitle("Cancelamento de Notas");
    QApplication::setApplicationName("Cancelamento de Notas");
    SetFormatSettings(SystemFormatSettings());
    SetUpOperatorTexts(app);

    // A second copy hands over before it logs in: with the database slow or
    // down, a double-click must not wait for it or report its error.
    if (guard.IsSecondCopy()) {
        guard.RaiseFirstCopy();
        return 0;
    }

    TQtDialogService dialogs;
    TDialogServiceScope dialogScope(dialogs);
    auto dispatcher = std::make_unique<TQtUiDispatcher>();
    SetUiDispatcher(dispatcher.get());

    auto dm = std::make_unique<TDM>();
    // Without usable settings there is nothing to log in with: the program
    // says why (also on stderr, for whoever started it from a terminal) and ends.
    bool unusableSettings = false;
    RunReportingErrors([&] {
        try {
            CreateDataModuleShowingLogin(*dm, &guard);
        } catch (const EAdminSettingsError& e) {
            unusableSettings = true;
            std::cerr << "cancelamento-notas: " << Cp1252ToUtf8(e.Message()) << std::endl;
            throw;
        }
    });
    if (unusableSettings) {
        SetUiDispatcher(nullptr);
        return 1;
    }

    auto window = std::make_unique<TCancelamentoNota>(*dm, &guard, operatorName);
    window->show();
    if (hooks.OnWindowShown) {
        TCancelamentoNota* w = window.get();
        QTimer::singleShot(0, &app, [w, &hooks] { hooks.OnWindowShown(*w); });
    }
    const int rc = app.exec();

    // Notices still on their way finish (each bounded by its own time-outs)
    // while their status events can still reach the window.
    FinishNoticesAfterClose(&guard);
    window.reset();
    SetUiDispatcher(nullptr);
    dispatcher.reset();
    dm.reset();
    return rc;
}

}  // namespace nota
