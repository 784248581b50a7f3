/*
 * Gives the mail component's tests their common tools. There is a thread-safe log of the
 * component's events and a way to point a component at a FakeSmtpServer. Other helpers filter the
 * server's command lines, turn SMTP DATA bytes back into message lines and swap random MIME
 * boundaries for stable names. A PumpedUi installs a queued dispatcher and, when it is destroyed,
 * pumps it until background sends end. Wire data can also be handed to the Python checker through
 * a per-process temporary directory.
 */
#include "support/mail_sender_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/datetime.h"
#include "mail/mime/mail_date.h"

namespace nota::test {

void EventLog::Add(std::string text, const TMailSender* mail) {
    std::lock_guard guard(mutex);
    entries.push_back({std::move(text), std::this_thread::get_id(), mail, mail ? mail->Subject : "<none>"});
}

bool EventLog::AllSaw(const std::string& subject) const {
    std::lock_guard guard(mutex);
    for (const Entry& e : entries)
        if (e.subject != subject) return false;
    // An empty log counts as false, so a test cannot pass when no event fired.
    return !entries.empty();
}

void EventLog::Attach(TMailSender& mail, bool throwIt) {
    mail.OnBeforeMailProcess = [this](TComponentBase* sender) {
        Add("before", dynamic_cast<const TMailSender*>(sender));
    };
    mail.OnMailProcess = [this](TMailSender& m, TMailStatus status) { Add(MailStatusName(status), &m); };
    mail.OnAfterMailProcess = [this](TComponentBase* sender) {
        Add("after", dynamic_cast<const TMailSender*>(sender));
    };
    mail.OnMailException = [this, throwIt](TMailSender& m, const Exception& e, bool& answer) {
        Add("exception: " + e.Message(), &m);
        // The handler's answer is fixed when it is attached: true by default, or whatever the test
        // asked for.
        answer = throwIt;
    };
}

Lines EventLog::Texts() const {
    std::lock_guard guard(mutex);
    Lines out;
    for (const Entry& e : entries) out.push_back(e.text);
    return out;
}

std::vector<EventLog::Entry> EventLog::Entries() const {
    std::lock_guard guard(mutex);
    return entries;
}

void Aim(TMailSender& mail, const FakeSmtpServer& server) {
    mail.SetHost("127.0.0.1");
    mail.SetPort(server.Port());
    // TimeOut is set to 5000 so a test whose server stays silent fails quickly instead of hanging.
    mail.TimeOut = 5000;
}

Lines CommandsOf(const FakeSmtpServer& server, const std::string& prefix) {
    Lines out;
    for (const std::string& c : server.Commands())
        if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
}

Lines FullSendEvents() {
    return {"before",        "pmsStartProcess", "pmsConfigHeaders", "pmsAddingMimeParts", "pmsLoginSMTP",
            "pmsStartSends", "pmsSendTo",       "pmsSendData",      "pmsLogoutSMTP",      "pmsDone",
            "after"};
}

PumpedUi::PumpedUi() { SetUiDispatcher(&dispatcher_); }

PumpedUi::~PumpedUi() {
    if (!PumpUntilIdle()) {
        ADD_FAILURE() << "a background send is still running";
        // The -1 wait runs only after the normal wait has already failed, and the failure has been
        // recorded first.
        PumpUntilIdle(-1);  // never leave a worker behind
    }
    SetUiDispatcher(nullptr);
}

bool PumpedUi::PumpUntilIdle(int timeoutMs) {
    // The callback lets queued UI work run on this thread between the checks for remaining sender
    // threads.
    return WaitForMailSenderThreads(timeoutMs, [this] { dispatcher_.WaitAndProcess(20); });
}

Lines WireLines(const std::string& wireData) {
    Lines lines;
    size_t start = 0;
    while (start < wireData.size()) {
        size_t end = wireData.find("\r\n", start);
        if (end == std::string::npos) end = wireData.size();
        std::string line = wireData.substr(start, end - start);
        // Undoes dot-stuffing: "..x" becomes ".x". The lone "." terminator line stays as it is.
        if (line.rfind("..", 0) == 0) line.erase(0, 1);
        lines.push_back(line);
        // Skips the CR LF. A trailing CR LF ends the loop, so it adds no empty last line:
        // "a\r\n..b\r\n" gives {"a", ".b"}.
        start = end + 2;
    }
    return lines;
}

Lines WithoutBoundaries(const Lines& lines) {
    static const std::string kTail = "_Message_boundary";
    std::vector<std::string> seen;
    Lines out;
    for (std::string line : lines) {
        for (size_t at = line.find(kTail); at != std::string::npos; at = line.find(kTail, at)) {
            // A boundary is taken as the 17 characters before the tail plus the tail itself. A
            // tail closer than that to the line start stops the search in this line.
            if (at < 17) break;
            const size_t start = at - 17;
            const std::string boundary = line.substr(start, 17 + kTail.size());
            size_t index = 0;
            while (index < seen.size() && seen[index] != boundary) ++index;
            // Boundaries are numbered by first appearance, so the same boundary always gets the
            // same name, in every line.
            if (index == seen.size()) seen.push_back(boundary);
            const std::string name = "B" + std::to_string(index + 1);
            line.replace(start, boundary.size(), name);
            // Searching continues after the inserted name, so a line holding two boundaries gets
            // both replaced.
            at = start + name.size();
        }
        out.push_back(line);
    }
    return out;
}

::testing::AssertionResult PythonReads(const std::string& wireData, const std::string& expectedJson) {
    namespace fs = std::filesystem;
    // The directory name includes the process id so parallel test processes do not share files. It
    // is removed again whatever the result.
    const fs::path dir = fs::temp_directory_path() / ("nota_mail_sender_" + std::to_string(getpid()));
    fs::create_directories(dir);
    ::testing::AssertionResult result = PythonReadsLines(WireLines(wireData), expectedJson, dir);
    fs::remove_all(dir);
    return result;
}

}  // namespace nota::test
