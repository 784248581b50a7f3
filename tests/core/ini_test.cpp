#include <gtest/gtest.h>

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
    EXPECT_EQ(ini.ReadString("LOCAL", "SERVIDOR", "d"), "db.loja");
    EXPECT_EQ(ini.ReadString("local", "banco", "d"), "  loja  ");  // quotes removed, inside kept
    EXPECT_EQ(ini.ReadString("LOCAL", "QUOTE", "d"), "\"half");
    EXPECT_EQ(ini.ReadString("LOCAL", "EMPTY", "d"), "");
    EXPECT_EQ(ini.ReadString("LOCAL", "EXTRA", "d"), "x");         // repeated section joins the first
    EXPECT_EQ(ini.ReadString("LOCAL", "PORTA", "d"), "d");         // keys belong to their section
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
    EXPECT_EQ(ini.ReadString("LOCAL", "PORTA", "0"), "0");
}

}  // namespace
}  // namespace nota::test
