// Helpers shared by the text print engine tests: a user interface that
// records what the engine showed and answers as told, the job reset between
// tests, and bytes written readably in failure messages.
#pragma once

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/locale.h"
#include "textprint/print_job.h"
#include "textprint/text_printer.h"

namespace nota::test {

class TRecordingUi : public ITextPrinterUi {
public:
    struct Message {
        std::string text;  // UTF-8, for readable assertions
        TMessageKind kind;
    };
    std::vector<Message> messages;
    std::vector<std::string> retryQuestions;
    std::vector<bool> retryAnswers;  // consumed front to back; Abort when exhausted
    int cancelAfterSteps = -1;       // the progress dialog's Cancel after this many steps
    std::vector<TProgressRequest> progressOpened;
    int steps = 0;
    std::optional<TSetupChoice> setupAnswer;
    std::optional<TSetupRequest> setupSeen;
    int previews = 0;

    void ShowMessage(const AnsiString& text, TMessageKind kind) override {
        messages.push_back({Cp1252ToUtf8(text), kind});
    }
    bool AskRetry(const AnsiString& text) override {
        retryQuestions.push_back(Cp1252ToUtf8(text));
        if (retryAnswers.empty()) return false;
        bool answer = retryAnswers.front();
        retryAnswers.erase(retryAnswers.begin());
        return answer;
    }
    void ProcessMessages() override {}
    std::unique_ptr<ITextProgress> OpenProgress(const TProgressRequest& request) override {
        progressOpened.push_back(request);
        return std::make_unique<Progress>(*this);
    }
    std::optional<TSetupChoice> RunSetup(const TSetupRequest& request) override {
        setupSeen = request;
        return setupAnswer;
    }
    void RunPreview(TTextPrinter&) override { ++previews; }

private:
    class Progress : public ITextProgress {
    public:
        explicit Progress(TRecordingUi& ui) : ui_(ui) {}
        void Step() override { ++ui_.steps; }
        bool CancelRequested() const override { return ui_.cancelAfterSteps >= 0 && ui_.steps >= ui_.cancelAfterSteps; }

    private:
        TRecordingUi& ui_;
    };
};

// The job is process-wide: every test starts from a closed, empty one.
inline void ResetJob() {
    TTextJob& job = TextJob();
    job.open = false;
    job.aborted = false;
    job.previewShowing = false;
    job.entries.Clear();
    job.codes = {};
}

inline std::vector<std::string> Entries() {
    std::vector<std::string> out;
    const TEntryList& list = TextJob().entries;
    for (int i = 0; i < list.Count(); ++i) out.emplace_back(list[i]);
    return out;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bytes as text a person can compare: printable ASCII as is, others <27>.
inline std::string Show(const std::string& bytes) {
    std::ostringstream os;
    for (unsigned char c : bytes) {
        if (c >= 32 && c < 127 && c != '<')
            os << c;
        else
            os << '<' << static_cast<int>(c) << '>';
    }
    return os.str();
}

inline std::string TempPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/nota-textprint-" + std::to_string(::getpid()) + "-" + name;
}

}  // namespace nota::test
