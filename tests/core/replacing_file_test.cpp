// Output files written beside their target and renamed over it: what a
// reader or an attacker with a link in a shared folder can and cannot see.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/replacing_file.h"

namespace nota::test {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ReplacingFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("replacing_" + std::to_string(::getpid()) + "_" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Only the files the test made itself: no temporary one left behind.
    size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }
    fs::path dir_;
};

TEST_F(ReplacingFileTest, TheTargetChangesOnlyWhenTheWholeFileIsCommitted) {
    const fs::path target = dir_ / "nota.txt";
    std::ofstream(target) << "old";
    ::chmod(target.c_str(), 0640);
    {
        TReplacingFile file(target.string());
        ASSERT_TRUE(file.Open());
        ASSERT_EQ(std::fputs("new", file.Stream()), 1);
        EXPECT_EQ(Read(target), "old") << "the reader sees the old file until the new one is complete";
        EXPECT_EQ(file.TempPath().rfind(dir_.string() + "/", 0), 0u) << "the temporary file is in the same folder";
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(Read(target), "new");
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replacement keeps the file's permissions";
    EXPECT_EQ(Entries(), 1u);

    {
        TReplacingFile abandoned(target.string());
        ASSERT_TRUE(abandoned.Open());
        std::fputs("half", abandoned.Stream());
    }  // never committed: a failed or cancelled write
    EXPECT_EQ(Read(target), "new");
    EXPECT_EQ(Entries(), 1u);
}

// A link placed at the output path, to a file the program must not touch:
// it is neither written through nor replaced.
TEST_F(ReplacingFileTest, ALinkAtTheTargetIsRefusedAndLeftAsItIs) {
    const fs::path victim = dir_ / "passwd";
    std::ofstream(victim) << "root:x:0:0";
    const fs::path link = dir_ / "saida.prn";
    fs::create_symlink(victim, link);
    TReplacingFile file(link.string());
    EXPECT_FALSE(file.Open());
    EXPECT_EQ(file.Error(), ELOOP);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), victim);
    EXPECT_EQ(Read(victim), "root:x:0:0");
    EXPECT_EQ(Entries(), 2u);

    TReplacingFile folder(dir_.string());
    EXPECT_FALSE(folder.Open());
    EXPECT_EQ(folder.Error(), EISDIR);
    TReplacingFile nowhere((dir_ / "no" / "such.txt").string());
    EXPECT_FALSE(nowhere.Open());
    EXPECT_EQ(nowhere.Error(), ENOENT);
}

// A writer that takes a file name (the PDF writers) fills the temporary
// file by its name; the target appears only at the commit.
TEST_F(ReplacingFileTest, AWriterByNameFillsTheTemporaryFile) {
    const fs::path target = dir_ / "nota.pdf";
    TReplacingFile file(target.string());
    ASSERT_TRUE(file.Open());
    file.CloseForWriterByName();
    std::ofstream(file.TempPath()) << "%PDF";
    EXPECT_FALSE(fs::exists(target));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Read(target), "%PDF");
    EXPECT_EQ(Entries(), 1u);
}

}  // namespace
}  // namespace nota::test
