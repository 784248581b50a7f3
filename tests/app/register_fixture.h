// One copy of the program as a register runs it, without a window: its
// data module on an Admin.ini of its own, the window's datasets, its mail
// component (one attempt per step) and its process log, whose lines it
// keeps. Used by the tests where several registers work on one store. Its
// operator is MARIA unless given, and its boxes go to `dialogs`, by default
// the service installed when it is made.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/cancellation_notice.h"
#include "app/data_module.h"
#include "app/process_log.h"
#include "app/sale_cancellation.h"
#include "app/sale_datasets.h"
#include "app/sale_deletion.h"
#include "core/dialogs.h"
#include "mail/mail_sender.h"

namespace nota::test {

struct Register {
    Register(const std::string& ini, const std::string& logDir, const AnsiString& operatorName = "MARIA",
             IDialogService& dialogs = Dialogs()) {
        app = std::make_unique<TAppContext>(operatorName, dialogs);
        dm = std::make_unique<TDM>(*app, ini);
        dm->DataModuleCreate();
        data = std::make_unique<TSaleDatasets>(*dm);
        log = std::make_unique<TProcessLog>(logDir);
        log->OnLine = [this](const AnsiString& line) {
            std::lock_guard<std::mutex> lock(linesMutex_);
            lines_.push_back(Cp1252ToUtf8(line));
        };
        mail.SetAttempts(1);
        mail.OnMailProcess = [this](TMailSender& m, TMailStatus s) { NoticeStatus(m, s, dm->MyConnection1, *log); };
    }
    ~Register() {
        data.reset();
        dm.reset();
    }
    TNoticeContext NoticeContext() const { return {app->Settings(), dm->StoreName(), app->NomeUsuario()}; }
    TCancelOutcome Cancel() { return CancelSale(*data, mail, *log, NoticeContext(), {}); }
    TDeleteOutcome Delete() { return DeleteSale(*data, mail, *log, NoticeContext(), {}); }
    // How many log lines hold `part`.
    int Logged(const std::string& part) const {
        std::lock_guard<std::mutex> lock(linesMutex_);
        int n = 0;
        for (const std::string& l : lines_) n += l.find(part) != std::string::npos;
        return n;
    }
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(linesMutex_);
        return lines_;
    }

    std::unique_ptr<TAppContext> app;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TSaleDatasets> data;
    std::unique_ptr<TProcessLog> log;
    TMailSender mail;

private:
    mutable std::mutex linesMutex_;
    std::vector<std::string> lines_;
};

}  // namespace nota::test
