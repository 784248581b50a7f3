#include "app/program.h"

#include <QFileInfo>
#include <QTimer>
#include <iostream>
#include <memory>

#include "app/app_context.h"
#include "app/closing_notices.h"
#include "app/connecting_window.h"
#include "app/data_module.h"
#include "app/main_window.h"
#include "app/settings.h"
#include "app/single_instance.h"
#include "core/locale.h"
#include "mail/mail.h"
#include "ui/qt_dialog_service.h"
#include "ui/qt_translations.h"
#include "ui/qt_ui_dispatcher.h"

namespace nota {

TErrorReport ErrorReportOf(const TAppContext& app) {
    return TErrorReport(TAppContext::kTitle, app.Dialogs(),
                        [&app](const std::exception& e) { return app.ErrorPreface(e); });
}

int RunProgram(int argc, char** argv, const TProgramHooks& hooks) {
    // The operator is the second argument; the suite passes something else
    // before it.
    TQtDialogService dialogs;
    TAppContext context(argc > 2 ? Utf8ToCp1252(argv[2]) : AnsiString{}, dialogs);
    const TErrorReport errors = ErrorReportOf(context);

    TApplication app(argc, argv, errors);
    // The guard's lock is taken before any window exists, and after the
    // application object: the guard tries its lock on a worker thread, and
    // whichever thread first touches Qt becomes Qt's main thread.
    TSingleInstance guard(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName());
    QApplication::setApplicationName(TAppContext::kTitle);
    SetFormatSettings(SystemFormatSettings());
    InstallQtTranslations(app);

    // A second copy hands over before it logs in: with the database slow or
    // down, a double-click must not wait for it or report its error.
    if (guard.IsSecondCopy()) {
        guard.RaiseFirstCopy();
        return 0;
    }

    // The engines' own boxes (a grid's row deletion) go to the same dialogs.
    TDialogServiceScope dialogScope(dialogs);
    auto dispatcher = std::make_unique<TQtUiDispatcher>();
    SetUiDispatcher(dispatcher.get());

    auto dm = std::make_unique<TDM>(context);
    // Without usable settings there is nothing to log in with: the program
    // says why (also on stderr, for whoever started it from a terminal) and ends.
    bool unusableSettings = false;
    errors.Run([&] {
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

    auto window = std::make_unique<TCancelamentoNota>(context, *dm, &guard);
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
