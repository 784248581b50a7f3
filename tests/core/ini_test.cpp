/*
 * Checks how TIniFile reads settings text: section and key names match without regard to case,
 * blanks around keys and values are dropped, a value wrapped in double quotes loses only the
 * quotes, and values are cut at 2047 characters. The file is read when the object is constructed,
 * so the tests delete it right afterwards; Exists and ReadError then tell a missing file apart
 * from one that could not be read.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

#include "core/ini.h"

namespace nota::test {
namespace {

TEST(IniFile, PrivateProfileLookupRules) {
    const TIniFile ini = TIniFile::FromText(
        "; comment\r\n"
        "[Local]\r\n"
        "  Servidor =  db.loja  \r\n"
        "BANCO=\"  loja  \"\r\n"
        "QUOTE=\"half\r\n"
        "EMPTY=\r\n"
        "servidor=second\r\n"
        "[GERAL]\n"
        "PORTA=587\n"
        "[local]\n"
        "EXTRA=x\n");
    // The value comes back trimmed, and the later servidor line does not replace it: the first
    // occurrence of a key wins.
    EXPECT_EQ(ini.ReadString("LOCAL", "SERVIDOR", "d"), "db.loja");
    EXPECT_EQ(ini.ReadString("local", "banco", "d"), "  loja  ");  // quotes removed, inside kept
    // An opening quote with no closing one stays part of the value.
    EXPECT_EQ(ini.ReadString("LOCAL", "QUOTE", "d"), "\"half");
    // A key with nothing after '=' exists, so its empty value is returned, not the default.
    EXPECT_EQ(ini.ReadString("LOCAL", "EMPTY", "d"), "");
    EXPECT_EQ(ini.ReadString("LOCAL", "EXTRA", "d"), "x");  // repeated section joins the first
    EXPECT_EQ(ini.ReadString("LOCAL", "PORTA", "d"), "d");  // keys belong to their section
    EXPECT_EQ(ini.ReadString("GERAL", "PORTA", "d"), "587");
    EXPECT_EQ(ini.ReadString("NADA", "X", "def"), "def");
    EXPECT_TRUE(ini.ValueExists("geral", "porta"));
}

TEST(IniFile, ValuesAreCutAt2047Characters) {
    const std::string longValue(3000, 'a');
    const TIniFile ini = TIniFile::FromText("[S]\nK=" + longValue + "\n");
    EXPECT_EQ(ini.ReadString("S", "K", ""), std::string(2047, 'a'));
}

TEST(IniFile, MissingFileReadsAsEmpty) {
    const TIniFile ini("/nonexistent/dir/Admin.ini");
    EXPECT_FALSE(ini.Exists());
    // A missing file is not an error: ReadError stays 0 and every read gives its default.
    EXPECT_EQ(ini.ReadError(), 0);
    EXPECT_EQ(ini.ReadString("LOCAL", "PORTA", "0"), "0");
}

// A file that is there but cannot be read is not a missing one: its
// values are unknown, and the caller must be able to say so.
TEST(IniFile, AFileThatCannotBeReadIsToldApartFromAMissingOne) {
    const std::string folder = ::testing::TempDir() + "ini_folder_" + std::to_string(::getpid());
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // Reading a folder fails with EISDIR, which ReadError keeps, while reads still fall back to
    // their defaults.
    const TIniFile ini(folder);
    ::rmdir(folder.c_str());
    EXPECT_FALSE(ini.Exists());
    EXPECT_EQ(ini.ReadError(), EISDIR);
    EXPECT_EQ(ini.ReadString("LOCAL", "PORTA", "0"), "0");

    const std::string file = ::testing::TempDir() + "ini_file_" + std::to_string(::getpid()) + ".ini";
    // The file begins with three extra bytes before the section; the read must skip them and
    // return the value in the form the expected string shows.
    std::ofstream(file) << "\xEF\xBB\xBF[CANCELAMENTO]\nDBSENHA=S\xC3\xA9\n";
    const TIniFile read(file);
    std::remove(file.c_str());
    EXPECT_TRUE(read.Exists());
    EXPECT_EQ(read.ReadError(), 0);
    EXPECT_EQ(read.ReadString("cancelamento", "dbsenha", ""), "S\xE9");
}

}  // namespace
}  // namespace nota::test
