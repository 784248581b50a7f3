// The process log's folder (the system's log folder only for the installed
// program) and its daily files, shared by the operators of one register.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/process_log.h"

namespace nota::test {
namespace {

namespace fs = std::filesystem;

TEST(ProcessLogFolder, OnlyTheInstalledProgramWritesToTheSystemLogFolder) {
    const struct {
        const char* programDir;
        std::string expected;
    } cases[] = {
        {"/opt/cancelamento-notas/", "/var/log/cancelamento-notas"},
        {"/home/ana/nota/build/src/app/", "/home/ana/nota/build/src/app/logs"},
        // Look-alikes are copies made by hand: their logs stay with them.
        {"/opt/cancelamento-notas-antigo/", "/opt/cancelamento-notas-antigo/logs"},
        {"/opt/cancelamento-notas/teste/", "/opt/cancelamento-notas/teste/logs"},
        {"/usr/opt/cancelamento-notas/", "/usr/opt/cancelamento-notas/logs"},
    };
    for (const auto& c : cases) EXPECT_EQ(DefaultLogDirectory(c.programDir), c.expected) << c.programDir;
}

class ProcessLogFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("process_log_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        oldMask_ = ::umask(022);
    }
    void TearDown() override {
        ::umask(oldMask_);
        fs::remove_all(dir_);
    }
    static mode_t ModeOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 0777;
    }
    static std::vector<std::string> Lines(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    fs::path dir_;
    mode_t oldMask_ = 022;
};

TEST_F(ProcessLogFiles, ANewDayFileIsGroupWritableOnlyInASetGroupIdFolder) {
    const struct {
        const char* name;
        bool setgid;
        mode_t expected;
    } cases[] = {
        // The installed folder is set-group-ID: the next operator of the
        // day must be able to append to the file the first one created.
        {"shared", true, 0660},
        // Anywhere else owner and group may read it; nobody else
        // in either case (the log names customers and amounts).
        {"private", false, 0640},
    };
    for (const auto& c : cases) {
        const fs::path folder = dir_ / c.name;
        fs::create_directories(folder);
        if (c.setgid) {
            ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
        }
        TProcessLog log(folder.string());
        log.Add("Enviando email");
        EXPECT_EQ(ModeOf(log.FileFor(Now())), c.expected) << c.name;
    }
}

TEST_F(ProcessLogFiles, LinesAppendToTheDayFileWithoutTouchingItsPermissions) {
    ASSERT_EQ(::chmod(dir_.c_str(), 02775), 0);
    TProcessLog log(dir_.string());
    // Yesterday's operator made the file and kept it to themselves: we
    // append, and never change permissions we did not set.
    { std::ofstream(log.FileFor(Now()), std::ios::binary) << "linha anterior\n"; }
    ASSERT_EQ(::chmod(log.FileFor(Now()).c_str(), 0600), 0);
    std::vector<AnsiString> shown;
    log.OnLine = [&](const AnsiString& line) { shown.push_back(line); };
    log.Add("Email enviado com sucesso");
    log.Add(Ansi("Erro ao enviar email - Cancelamento de Notas"));

    EXPECT_EQ(shown.size(), 2u);
    const std::vector<std::string> lines = Lines(log.FileFor(Now()));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "linha anterior");
    // "dd/mm/yyyy hh:nn:ss " then the line as it was shown.
    EXPECT_EQ(lines[1].substr(19), " Email enviado com sucesso");
    EXPECT_EQ(lines[2].substr(19), " Erro ao enviar email - Cancelamento de Notas");
    EXPECT_EQ(ModeOf(log.FileFor(Now())), 0600u);
}

TEST_F(ProcessLogFiles, AFolderThatCannotBeMadeStillShowsTheLine) {
    // A plain file where the folder should be: nothing can be written, and
    // the line still reaches the window.
    std::ofstream(dir_ / "ocupado") << "x";
    TProcessLog log((dir_ / "ocupado" / "logs").string());
    int shown = 0;
    log.OnLine = [&](const AnsiString&) { ++shown; };
    log.Add("Email enviado com sucesso");
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(fs::exists(log.FileFor(Now())));
}

}  // namespace
}  // namespace nota::test
