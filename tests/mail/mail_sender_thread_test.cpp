// Sending in the background: a copy of the component goes to a worker that
// hands every event to the UI thread and waits for it there; background
// sends run one after another; the component itself is left as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "mail/mail.h"
#include "mail/mime/mime.h"
#include "mail/mail_send_lock.h"
#include "mail/transport/transport.h"
#include "support/mail_sender_fixture.h"
#include "support/error_of.h"

namespace nota::test {
namespace {

using test::EventLog;
using test::FakeSmtpConfig;
using test::FakeSmtpServer;
using test::Lines;
using test::PumpedUi;

void FillMessage(TMailSender& mail, const std::string& subject = "Cancelamento de Notas") {
    mail.From = "loja@loja.example";
    mail.Subject = subject;
    mail.IsHTML = true;
    mail.HtmlBody = {"<p>Venda 77 cancelada.</p>"};
    mail.TextBody = {"Venda 77 cancelada."};
    mail.AddRecipient("gerente@loja.example", "Gerente");
}

TEST(MailSenderThread, EveryEventRunsOnTheUiThreadWhileTheWorkerWaits) {
    PumpedUi ui;
    FakeSmtpServer server(FakeSmtpConfig{});
    TMailSender mail;
    Aim(mail, server);
    FillMessage(mail);
    EventLog log;
    log.Attach(mail);

    // The clone's socket tells which thread talks to the server, and whether
    // it ever did so while one of our handlers was running.
    std::atomic<bool> inHandler{false};
    std::atomic<int> overlaps{0};
    std::atomic<int> socketEvents{0};
    std::thread::id worker;
    std::string subjectSeen;
    const auto before = mail.OnBeforeMailProcess;
    mail.OnBeforeMailProcess = [&](TComponentBase* sender) {
        auto* clone = dynamic_cast<TMailSender*>(sender);
        ASSERT_NE(clone, nullptr);
        subjectSeen = clone->Subject;
        clone->Smtp().Sock().OnStatus = [&](TBlockingSocket&, THookSocketReason, const std::string&) {
            worker = std::this_thread::get_id();
            ++socketEvents;
            if (inHandler) ++overlaps;
        };
        before(sender);
    };
    const auto process = mail.OnMailProcess;
    mail.OnMailProcess = [&](TMailSender& m, TMailStatus status) {
        inHandler = true;
        const int seen = socketEvents;
        // Long enough for a worker that did not wait to be caught at it.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(socketEvents.load(), seen) << MailStatusName(status);
        process(m, status);
        inHandler = false;
    };

    mail.SendMail(true);
    // Nothing has run yet: every event waits for this thread to pump.
    EXPECT_TRUE(log.Texts().empty());
    ASSERT_TRUE(ui.PumpUntilIdle());

    EXPECT_EQ(log.Texts(), test::FullSendEvents());
    EXPECT_TRUE(log.AllSaw("Cancelamento de Notas"));
    const std::thread::id uiThread = std::this_thread::get_id();
    const std::vector<EventLog::Entry> entries = log.Entries();
    for (const EventLog::Entry& e : entries) {
        EXPECT_EQ(e.thread, uiThread) << e.text;
        EXPECT_EQ(e.mail, entries.front().mail) << e.text;
    }
    EXPECT_NE(entries.front().mail, &mail);  // the handlers got the copy
    EXPECT_EQ(subjectSeen, "Cancelamento de Notas");
    EXPECT_NE(worker, std::thread::id());
    EXPECT_NE(worker, uiThread);
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(server.Messages().size(), 1u);

    // The component on the window keeps everything it was given.
    EXPECT_EQ(mail.Subject, "Cancelamento de Notas");
    EXPECT_EQ(mail.Header().ToList, Lines{"\"Gerente\" <gerente@loja.example>"});
    EXPECT_EQ(mail.TextBody, Lines{"Venda 77 cancelada."});
    EXPECT_EQ(mail.HtmlBody, Lines{"<p>Venda 77 cancelada.</p>"});
    EXPECT_EQ(mail.Priority(), TMessPriority::MP_normal);
}

TEST(MailSenderThread, TheWorkerWaitsForTheUiThreadEvenWithoutHandlers) {
    TQueuedUiDispatcher dispatcher;
    SetUiDispatcher(&dispatcher);
    FakeSmtpServer server(FakeSmtpConfig{});
    TMailSender mail;
    Aim(mail, server);
    FillMessage(mail);
    mail.SendMail(true);
    int calls = 0;
    ASSERT_TRUE(WaitForMailSenderThreads(30000, [&] { calls += dispatcher.WaitAndProcess(20); }));
    SetUiDispatcher(nullptr);
    EXPECT_EQ(calls, static_cast<int>(test::FullSendEvents().size()));
    EXPECT_EQ(server.Messages().size(), 1u);
}

TEST(MailSenderThread, AFailureNeverReachesTheCaller) {
    PumpedUi ui;
    FakeSmtpConfig config;
    config.replies["RCPT"] = "550 5.1.1 no such user\r\n";
    FakeSmtpServer server(config);
    TMailSender mail;
    Aim(mail, server);
    FillMessage(mail);
    EventLog log;
    log.Attach(mail, true);
    std::vector<bool> throwItGiven;
    const auto record = mail.OnMailException;
    mail.OnMailException = [&](TMailSender& m, const Exception& e, bool& throwIt) {
        throwItGiven.push_back(throwIt);
        record(m, e, throwIt);  // answers True: must not matter
    };

    EXPECT_NO_THROW(mail.SendMail(true));
    ASSERT_TRUE(ui.PumpUntilIdle());

    const std::string message = "SMTP Error: Unable to send MailTo.\r\n550 5.1.1 no such user";
    const Lines events = log.Texts();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(Lines(events.end() - 2, events.end()), (Lines{"pmsError", "exception: " + message}));
    EXPECT_EQ(throwItGiven, std::vector<bool>{false});
    EXPECT_TRUE(log.AllSaw("Cancelamento de Notas"));
    EXPECT_EQ(mail.Subject, "Cancelamento de Notas");
    EXPECT_EQ(mail.LastError(), "");  // the failure belongs to the copy
}

TEST(MailSenderThread, AnExceptionFromAUiHandlerEndsOnlyThatSend) {
    PumpedUi ui;
    FakeSmtpServer server(FakeSmtpConfig{});
    TMailSender mail;
    Aim(mail, server);
    FillMessage(mail);
    mail.OnMailProcess = [](TMailSender&, TMailStatus status) {
        if (status == pmsStartSends) throw Exception("handler failed");
    };
    mail.SendMail(true);
    ASSERT_TRUE(ui.PumpUntilIdle());
    EXPECT_TRUE(server.Messages().empty());
    EXPECT_EQ(RunningMailSenderThreads(), 0);
}

TEST(MailSenderThread, ASendWaitsWhileAnotherHoldsTheLock) {
    PumpedUi ui;
    FakeSmtpServer server(FakeSmtpConfig{});
    TMailSender mail;
    Aim(mail, server);
    FillMessage(mail);
    EventLog log;
    log.Attach(mail);
    {
        std::unique_lock held(MailSendLock());
        mail.SendMail(true);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (std::chrono::steady_clock::now() < until) ui.Dispatcher().WaitAndProcess(20);
        EXPECT_TRUE(log.Texts().empty());
        EXPECT_EQ(server.Connections(), 0);
        EXPECT_EQ(RunningMailSenderThreads(), 1);
    }
    ASSERT_TRUE(ui.PumpUntilIdle());
    EXPECT_EQ(log.Texts(), test::FullSendEvents());
}

TEST(MailSenderThread, TwoBackgroundSendsAreDeliveredOneAfterTheOther) {
    PumpedUi ui;
    FakeSmtpServer server(FakeSmtpConfig{});
    TMailSender mail;
    Aim(mail, server);
    EventLog log;
    log.Attach(mail);
    FillMessage(mail, "Primeira");
    mail.SendMail(true);
    // Refilling the component while the first send runs touches only the
    // component: the copy is the worker's.
    mail.Subject = "Segunda";
    mail.SendMail(true);
    ASSERT_TRUE(ui.PumpUntilIdle());

    const std::vector<EventLog::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 2 * test::FullSendEvents().size());
    // Each send's events form one unbroken run.
    const size_t half = entries.size() / 2;
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].mail, entries[i < half ? 0 : half].mail) << i << " " << entries[i].text;
    EXPECT_NE(entries[0].mail, entries[half].mail);
    Lines expected = test::FullSendEvents();
    const Lines once = expected;
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(log.Texts(), expected);

    const Lines messages = server.Messages();
    ASSERT_EQ(messages.size(), 2u);
    const bool firstFirst = messages[0].find("Subject: Primeira") != std::string::npos;
    EXPECT_NE(messages[firstFirst ? 0 : 1].find("Subject: Primeira"), std::string::npos);
    EXPECT_NE(messages[firstFirst ? 1 : 0].find("Subject: Segunda"), std::string::npos);
}

// The owner of background sends joins them: once it is gone every send it
// started has ended with its message delivered, none left running detached.
TEST(MailSenderThread, TheOwnerJoinsItsSendsWhenItGoes) {
    FakeSmtpServer server(FakeSmtpConfig{});
    TMailSender mail;
    Aim(mail, server);
    FillMessage(mail);
    std::atomic<int> ends{0};
    mail.OnAfterMailProcess = [&](TComponentBase*) { ++ends; };
    {
        TMailSendWorkers owner;
        for (int i = 0; i < 2; ++i) {
            auto clone = std::make_unique<TMailSender>();
            clone->Assign(&mail);
            owner.Start(std::move(clone));
        }
        // Without a dispatcher the events run in the worker itself, so
        // nothing here needs to pump for the sends to finish.
    }
    EXPECT_EQ(ends.load(), 2);
    EXPECT_EQ(server.Messages().size(), 2u);
    // Sends of an owner of its own are not the process's.
    EXPECT_EQ(RunningMailSenderThreads(), 0);
}

TEST(MailSenderThread, NoCopyNoWorker) {
    EXPECT_EQ(ErrorOf([] { TMailSenderThread::Start(nullptr); }), "MailToClone not specified");
    EXPECT_EQ(RunningMailSenderThreads(), 0);
}

}  // namespace
}  // namespace nota::test
