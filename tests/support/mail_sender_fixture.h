// Helpers shared by the mail component's tests: a recorder for the
// component's events, aiming a component at a scripted server, a pumped UI
// thread for background sends, and the Python reader for what a server got.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/ui_dispatcher.h"
#include "support/fake_smtp_server.h"
#include "mail/mail.h"
#include "support/mime_notice_fixture.h"

namespace nota::test {

using Lines = std::vector<std::string>;

// Every event of a component, as "before", "after", the status names and
// "exception: <message>", with the thread each ran on.
struct EventLog {
    struct Entry {
        std::string text;
        std::thread::id thread;
        const TMailSender* mail;  // the component the event came from
        std::string subject;      // its Subject when the event ran
    };

    // Installs handlers on `mail` that record into this log. `throwIt`
    // is what the exception handler answers.
    void Attach(TMailSender& mail, bool throwIt = true);
    Lines Texts() const;
    // True when every event saw `subject` on the component it came from.
    bool AllSaw(const std::string& subject) const;
    std::vector<Entry> Entries() const;

    mutable std::mutex mutex;
    std::vector<Entry> entries;

private:
    void Add(std::string text, const TMailSender* mail);
};

// Host 127.0.0.1 and the server's port; a short reply time-out.
void Aim(TMailSender& mail, const FakeSmtpServer& server);

// The commands the server saw that start with `prefix`.
Lines CommandsOf(const FakeSmtpServer& server, const std::string& prefix);

// The events of a full send to To recipients only.
Lines FullSendEvents();

// Installs a TQueuedUiDispatcher whose UI thread is the creating thread, and
// on destruction pumps until every background send has ended, so no test
// leaves a worker behind.
class PumpedUi {
public:
    PumpedUi();
    ~PumpedUi();
    PumpedUi(const PumpedUi&) = delete;
    PumpedUi& operator=(const PumpedUi&) = delete;

    TQueuedUiDispatcher& Dispatcher() { return dispatcher_; }
    // Pumps until no background send is left; false after `timeoutMs`.
    bool PumpUntilIdle(int timeoutMs = 30000);

private:
    TQueuedUiDispatcher dispatcher_;
};

// A message as the server got it (dot-stuffing undone), hand to the Python
// mail reader with the expectations in JSON.
::testing::AssertionResult PythonReads(const std::string& wireData, const std::string& expectedJson);

// The data of a message as it came on the wire, as lines without dot-stuffing.
Lines WireLines(const std::string& wireData);
// Replaces each generated boundary by "B1", "B2", ... in order of appearance,
// so two builds of one message compare equal.
Lines WithoutBoundaries(const Lines& lines);

}  // namespace nota::test
