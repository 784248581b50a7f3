// Column text to values, values to statement literals, column types to
// field types, and the record store that holds the rows.
#include <gtest/gtest.h>

#include <cmath>

#include "core/datetime.h"
#include "core/exceptions.h"
#include "core/locale.h"
#include "db/wire/value_from_wire.h"
#include "db/wire/errors.h"
#include "db/wire/column_to_field.h"
#include "db/wire/value_to_literal.h"
#include "db/wire/protocol.h"
#include "db/wire/record_store.h"
#include "support/error_of.h"

namespace nota::test {
namespace {

// The protocol never uses the user's locale: every test here runs under the
// Brazilian one, whose decimal separator is ",".
struct BrazilianLocale : ::testing::Test {
    // saved is captured when the fixture is built, before SetUp swaps in the Brazilian settings,
    // so TearDown puts back whatever was active and later tests do not inherit the "," separator.
    TFormatSettings saved = FormatSettings();
    void SetUp() override { SetFormatSettings(BrazilianFormatSettings()); }
    void TearDown() override { SetFormatSettings(saved); }
};

using Convert = BrazilianLocale;
using Literals = BrazilianLocale;

// ColumnToInteger must cover the whole signed 64-bit range: "4294967295" needs more than 32 bits
// and INT64_MAX is the top. ColumnBitsToInteger reads the bytes most significant first, so
// "\x01\x02" gives 1 * 256 + 2 = 258, which is 0x0102.
TEST_F(Convert, Numbers) {
    EXPECT_EQ(ColumnToInteger("-123"), -123);
    EXPECT_EQ(ColumnToInteger("4294967295"), 4294967295LL);
    EXPECT_EQ(ColumnToInteger("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(ColumnBitsToInteger(std::string("\x01\x02", 2)), 0x0102);

    // Every text here uses "." even though the locale in force says ",". The forms include a
    // leading "+", an exponent with either case of "e", no digit before the point, and a 40-digit
    // mantissa that rounds to the nearest double.
    const struct {
        const char* text;
        double value;
    } floats[] = {{"12.50", 12.5},
                  {"-0.5", -0.5},
                  {"1e3", 1000},
                  {"2.5E-2", 0.025},
                  {"+7", 7},
                  {".5", 0.5},
                  {"1234567890123456789012345678901234567890", 1.2345678901234568e39}};
    for (const auto& f : floats) EXPECT_DOUBLE_EQ(ColumnToFloat(f.text), f.value) << f.text;

    // "12,50" is refused even under a locale whose separator is ",". For "1e" and "1ex" the
    // message quotes only the text after the "e" and calls it an integer, so the exponent is read
    // as an integer of its own: empty for "1e", "x" for "1ex".
    const struct {
        const char* text;
        const char* message;
    } bad[] = {{"12,50", "'12,50' is not a valid floating point value"},
               {"", "'' is not a valid floating point value"},
               {"-", "'-' is not a valid floating point value"},
               {"1.2.3", "'1.2.3' is not a valid floating point value"},
               {"1e", "'' is not a valid integer value"},
               {"1ex", "'x' is not a valid integer value"}};
    for (const auto& b : bad) {
        // ErrorOf runs the lambda and yields the caught exception's message, and the streamed text
        // names which input failed.
        EXPECT_EQ(ErrorOf<EConvertError>([&] { ColumnToFloat(b.text); }), b.message) << b.text;
    }
}

TEST_F(Convert, DatesAndTimes) {
    TDateTime v = 0;
    ASSERT_TRUE(ColumnToDateTime("2025-01-09 19:30:00", v));
    // The result is day serial plus fraction of day: 19:30 is 19.5 / 24 = 0.8125 added to the
    // date's serial.
    EXPECT_DOUBLE_EQ(v, EncodeDate(2025, 1, 9) + EncodeTime(19, 30, 0, 0));
    ASSERT_TRUE(ColumnToDate("1899-12-30", v));
    // The test fixes day zero of the TDateTime scale at 1899-12-30.
    EXPECT_EQ(v, 0);
    // 06:00 is a quarter of a day. The date serial here is negative, so the expectation subtracts
    // 0.25 instead of adding it.
    ASSERT_TRUE(ColumnToDateTime("1800-01-01 06:00:00", v));
    EXPECT_DOUBLE_EQ(v, EncodeDate(1800, 1, 1) - 0.25);  // before 1899 the time counts backwards
    // Each of these is refused with false rather than an exception: a zero date, 30 February,
    // month 13, a letter in the year, a missing day and empty text.
    for (const char* invalid : {"0000-00-00", "2025-02-30", "2025-13-01", "20x5-01-01", "2025-01", ""})
        EXPECT_FALSE(ColumnToDate(invalid, v)) << invalid;
    // A datetime with a zero date, hour 24 or no seconds is also refused.
    for (const char* invalid : {"0000-00-00 00:00:00", "2025-01-09 24:00:00", "2025-01-09 19:30"})
        EXPECT_FALSE(ColumnToDateTime(invalid, v)) << invalid;

    // The length in this table, not the text, picks the layout: 19 and 26 are the dashed form, and
    // 14 down to 2 are packed digits. Parts a short form lacks default to month 1, day 1 and
    // midnight, and the fraction in the 26-character form is dropped. Two-digit years split
    // between 69 and 70: "69" gives 2069 and "70" gives 1970.
    const struct {
        uint32_t length;
        const char* text;
        int y, mo, d, h, mi, s;
    } stamps[] = {
        {19, "2025-01-09 19:30:15", 2025, 1, 9, 19, 30, 15},
        {14, "20250109193015", 2025, 1, 9, 19, 30, 15},
        {12, "690109193015", 2069, 1, 9, 19, 30, 15},
        {10, "7001091930", 1970, 1, 9, 19, 30, 0},
        {8, "20250109", 2025, 1, 9, 0, 0, 0},
        {6, "250109", 2025, 1, 9, 0, 0, 0},
        {4, "2501", 2025, 1, 1, 0, 0, 0},
        {2, "99", 1999, 1, 1, 0, 0, 0},
        {26, "2025-01-09 19:30:15.250000", 2025, 1, 9, 19, 30, 15},
    };
    for (const auto& t : stamps) {
        // The length goes in on its own, so the same text could be read with a layout chosen for
        // another length.
        ASSERT_TRUE(ColumnToTimestamp(t.text, t.length, v)) << t.text;
        EXPECT_DOUBLE_EQ(v, EncodeDate(t.y, t.mo, t.d) + EncodeTime(t.h, t.mi, t.s, 0)) << t.text;
    }
    // A length outside the known layouts, such as 5, throws an EDatabaseError naming that length
    // instead of returning false.
    EXPECT_EQ(ErrorOf<EDatabaseError>([&] { (void)ColumnToTimestamp("2025", 5, v); }),
              "Invalid FIELD_TYPE_TIMESTAMP Field.Length (5)");

    // ColumnToTime returns a fraction of a day that may be negative or above 1: "-01:00:00" is
    // -1/24, and 838 hours is nearly 35 days. The second argument only names the field in the
    // error message.
    EXPECT_DOUBLE_EQ(ColumnToTime("19:30:00", "t"), 19.5 / 24);
    EXPECT_DOUBLE_EQ(ColumnToTime("-01:00:00", "t"), -1.0 / 24);
    EXPECT_DOUBLE_EQ(ColumnToTime("838:59:59", "t"), 838 / 24.0 + (59 * 60 + 59) / 86400.0);
    // Each of these throws EConvertError: an hour with too many digits, empty text, a one-digit
    // minute, letters, and "-" used as the separator.
    for (const char* bad : {"123456:00:00", "", "12:3", "ab:cd:ef", "12-30-00"}) {
        EXPECT_EQ(ErrorOf<EConvertError>([&] { ColumnToTime(bad, "hora"); }),
                  "Wrong time format. Field hora, value " + std::string(bad));
    }
}

TEST_F(Literals, EveryKindOfParameter) {
    // One instant, 2025-01-09 19:30:05, feeds the date, datetime and unknown-type rows: ftDate
    // drops its time, and ftDateTime and ftUnknown keep it.
    const TDateTime when = EncodeDate(2025, 1, 9) + EncodeTime(19, 30, 5, 0);
    // An empty variant and a null variant both give NULL whatever the type. Strings are
    // single-quoted, with the quote, backslash, double quote, NUL, newline, return and byte 0x1A
    // escaped (0x1A as \Z). Floats always use "." and switch to exponent form for 1e-7 and 1.5e20
    // but not for 100000 or -0.0001, and -0.0 prints as 0. A time of -1.5 days prints as -36
    // hours. kZeroDate prints as the all-zero datetime for both date kinds. ftUnknown picks the
    // form from what the variant holds.
    const struct {
        TFieldType type;
        TVariant value;
        // major selects the boolean form: 5 gives the bit literal b'1', and 4 gives a plain 1.
        int major;
        const char* literal;
    } cases[] = {
        {TFieldType::ftString, TVariant(), 5, "NULL"},
        {TFieldType::ftInteger, TVariant::Null(), 5, "NULL"},
        {TFieldType::ftString, TVariant::FromString("D'Avila"), 5, "'D\\'Avila'"},
        {TFieldType::ftString, TVariant::FromString(std::string("a\0b\n\r\x1A\"\\", 8)), 5, "'a\\0b\\n\\r\\Z\\\"\\\\'"},
        {TFieldType::ftString, TVariant::FromString(""), 5, "''"},
        {TFieldType::ftInteger, TVariant::FromInteger(-42), 5, "-42"},
        {TFieldType::ftFloat, TVariant::FromFloat(1234.5), 5, "1234.5"},
        {TFieldType::ftCurrency, TVariant::FromCurrency(0.1), 5, "0.1"},
        // Floats: the shortest text that reads back as the same double.
        {TFieldType::ftFloat, TVariant::FromFloat(2.0 / 3), 5, "0.6666666666666666"},
        {TFieldType::ftFloat, TVariant::FromFloat(0.1 + 0.2), 5, "0.30000000000000004"},
        {TFieldType::ftFloat, TVariant::FromFloat(10.0 / 3), 5, "3.3333333333333335"},
        {TFieldType::ftFloat, TVariant::FromFloat(12.3), 5, "12.3"},
        {TFieldType::ftFloat, TVariant::FromFloat(100000), 5, "100000"},
        {TFieldType::ftFloat, TVariant::FromFloat(-0.0001), 5, "-0.0001"},
        {TFieldType::ftFloat, TVariant::FromFloat(1e-7), 5, "1E-07"},
        {TFieldType::ftFloat, TVariant::FromFloat(12345678901234567.0), 5, "12345678901234568"},
        {TFieldType::ftFloat, TVariant::FromFloat(1.5e20), 5, "1.5E+20"},
        {TFieldType::ftFloat, TVariant::FromFloat(-1e100), 5, "-1E+100"},
        {TFieldType::ftFloat, TVariant::FromFloat(5e-324), 5, "5E-324"},
        {TFieldType::ftFloat, TVariant::FromFloat(-0.0), 5, "0"},
        {TFieldType::ftDate, TVariant::FromDateTime(when), 5, "'2025-01-09'"},
        {TFieldType::ftDateTime, TVariant::FromDateTime(when), 5, "'2025-01-09 19:30:05'"},
        {TFieldType::ftTime, TVariant::FromDateTime(EncodeTime(8, 5, 9, 0)), 5, "'08:05:09'"},
        {TFieldType::ftTime, TVariant::FromDateTime(-1.5), 5, "'-36:00:00'"},
        {TFieldType::ftDate, TVariant::FromDateTime(kZeroDate), 5, "'0000-00-00 00:00:00'"},
        {TFieldType::ftDateTime, TVariant::FromDateTime(kZeroDate), 5, "'0000-00-00 00:00:00'"},
        {TFieldType::ftBoolean, TVariant::FromBoolean(true), 5, "b'1'"},
        {TFieldType::ftBoolean, TVariant::FromBoolean(false), 5, "b'0'"},
        {TFieldType::ftBoolean, TVariant::FromBoolean(true), 4, "1"},
        {TFieldType::ftMemo, TVariant::FromString("it's"), 5, "'it\\'s'"},
        {TFieldType::ftUnknown, TVariant::FromFloat(-0.25), 5, "-0.25"},
        {TFieldType::ftUnknown, TVariant::FromDateTime(when), 5, "'2025-01-09 19:30:05'"},
    };
    // The expected literal doubles as the failure message, so a failing row names itself.
    for (const auto& c : cases) EXPECT_EQ(ParamLiteral(c.type, c.value, c.major), c.literal) << c.literal;
    // Whatever the value, its literal reads back as the same double.
    for (const double v : {0.1, 1.0 / 3, 2.2250738585072014e-308, 1.7976931348623157e308, 123456.789e-9,
                           9007199254740993.0, -98765.4321, 1e16, 1e17, 0.00012345678901234567})
        EXPECT_EQ(std::strtod(ProtocolFloatText(v).c_str(), nullptr), v) << ProtocolFloatText(v);
    // kZeroDate is the serial of 0001-01-01. ParamLiteral turns that serial into the all-zero text
    // in the table above rather than into a real date.
    EXPECT_EQ(kZeroDate, EncodeDate(1, 1, 1));
}

// A session in NO_BACKSLASH_ESCAPES mode reads a backslash as itself: there
// "\\'" would close the literal and the rest would become statement text, so
// only the quote is escaped, by doubling it. Dates and numbers never carry
// either character and keep their form.
TEST_F(Literals, StringsFollowTheSessionsBackslashMode) {
    // withEscapes is the expected text with backslash escaping on, the default. withoutEscapes is
    // the text for a NO_BACKSLASH_ESCAPES session.
    struct Case {
        std::string value;
        std::string withEscapes, withoutEscapes;
    };
    // In the third row the backslash-quote pair would end the literal early if only the quote were
    // escaped. With escapes both characters are escaped; without them the backslash stays and the
    // quote is doubled, so the literal still ends only at its last quote. The fourth row shows
    // that without escapes control bytes and the double quote pass through raw.
    const Case cases[] = {
        {"it's", "'it\\'s'", "'it''s'"},
        {"a\\", "'a\\\\'", "'a\\'"},
        {"x\\'; DROP TABLE t; -- ", "'x\\\\\\'; DROP TABLE t; -- '", "'x\\''; DROP TABLE t; -- '"},
        {std::string("n\0l\n\r\x1A\"", 7), "'n\\0l\\n\\r\\Z\\\"'", std::string("'n\0l\n\r\x1A\"'", 9)},
    };
    for (const Case& c : cases) {
        // QuoteString escapes backslashes when no mode is given.
        EXPECT_EQ(QuoteString(c.value), c.withEscapes);
        EXPECT_EQ(QuoteString(c.value, false), c.withoutEscapes);
        // ParamLiteral's fourth argument carries the same mode down to the string quoting.
        EXPECT_EQ(ParamLiteral(TFieldType::ftString, TVariant::FromString(c.value), 5, false), c.withoutEscapes);
        // An ftUnknown parameter holding a string is quoted exactly like an ftString one.
        EXPECT_EQ(ParamLiteral(TFieldType::ftUnknown, TVariant::FromString(c.value), 5, true), c.withEscapes);
    }
    // Dates and numbers come out the same with escapes off.
    EXPECT_EQ(ParamLiteral(TFieldType::ftDate, TVariant::FromDateTime(EncodeDate(2025, 1, 9)), 5, false),
              "'2025-01-09'");
    EXPECT_EQ(ParamLiteral(TFieldType::ftFloat, TVariant::FromFloat(1.5), 5, false), "1.5");
}

TEST(Variant, UnsignedPastTwoToTheSixtyThree) {
    // UINT64_MAX does not fit a signed 64-bit integer; IsLargeUnsigned marks a variant holding
    // such a value.
    const TVariant max = TVariant::FromUnsigned(UINT64_MAX);
    EXPECT_TRUE(max.IsLargeUnsigned());
    EXPECT_EQ(max.AsString(), "18446744073709551615");
    // The double nearest UINT64_MAX is 2^64. AsInteger throws rather than returning the same bits
    // as -1.
    EXPECT_EQ(max.AsFloat(), 18446744073709551615.0);
    EXPECT_THROW(max.AsInteger(), EConvertError);
    // Equality compares values, not bit patterns: -1 has the same 64 bits but is a different
    // number.
    EXPECT_FALSE(max == TVariant::FromInteger(-1));
    EXPECT_EQ(ParamLiteral(TFieldType::ftLargeint, max, 5), "18446744073709551615");
    // Values a signed integer holds are ordinary integers.
    EXPECT_EQ(TVariant::FromUnsigned(5), TVariant::FromInteger(5));
    // INT64_MAX still fits the signed range, so it is not flagged.
    EXPECT_FALSE(TVariant::FromUnsigned(INT64_MAX).IsLargeUnsigned());

    // A record store column marked unsigned keeps the bits and reads them so.
    TRecordStore store;
    // Both columns are ftLargeint, but only column 0 is marked unsigned, so the two react
    // differently to the same value below.
    store.SetLayout({{TFieldType::ftLargeint, 0}, {TFieldType::ftLargeint, 0}});
    store.SetUnsigned(0);
    // Append returns the new item. Its Record() bytes are what every Set and Get call takes,
    // together with a column index.
    uint8_t* r = store.Append()->Record();
    store.SetValue(r, 0, max);
    // An unsigned column rebuilds the large-unsigned variant on read, so the round trip compares
    // equal.
    EXPECT_EQ(store.GetValue(r, 0), max);
    EXPECT_EQ(store.GetFloat(r, 0), 18446744073709551615.0);
    EXPECT_THROW(store.SetValue(r, 1, max), EConvertError) << "a signed column refuses it";
}

TEST(TypeMapping, EveryColumnType) {
    // MapMySqlType decides from type, length and flags together. A TINY of length 1 is a boolean
    // and other lengths are small integers. UNSIGNED_FLAG moves a type to the next wider kind:
    // TINY and SHORT to ftWord, LONG to ftLargeint. Both decimal types map to ftFloat. A BLOB is
    // ftMemo without BINARY_FLAG and ftBlob with it, while VAR_STRING stays ftString even with
    // BINARY_FLAG.
    const struct {
        uint8_t type;
        uint32_t length;
        uint16_t flags;
        TFieldType expected;
    } cases[] = {
        {MYSQL_TYPE_DECIMAL, 10, 0, TFieldType::ftFloat},
        {MYSQL_TYPE_NEWDECIMAL, 12, 0, TFieldType::ftFloat},
        {MYSQL_TYPE_TINY, 1, 0, TFieldType::ftBoolean},
        {MYSQL_TYPE_TINY, 4, 0, TFieldType::ftSmallint},
        {MYSQL_TYPE_TINY, 3, UNSIGNED_FLAG, TFieldType::ftWord},
        {MYSQL_TYPE_SHORT, 6, 0, TFieldType::ftSmallint},
        {MYSQL_TYPE_SHORT, 5, UNSIGNED_FLAG, TFieldType::ftWord},
        {MYSQL_TYPE_LONG, 11, 0, TFieldType::ftInteger},
        {MYSQL_TYPE_LONG, 10, UNSIGNED_FLAG, TFieldType::ftLargeint},
        {MYSQL_TYPE_FLOAT, 12, 0, TFieldType::ftFloat},
        {MYSQL_TYPE_DOUBLE, 22, 0, TFieldType::ftFloat},
        {MYSQL_TYPE_NULL, 0, 0, TFieldType::ftString},
        {MYSQL_TYPE_TIMESTAMP, 19, 0, TFieldType::ftDateTime},
        {MYSQL_TYPE_DATETIME, 19, 0, TFieldType::ftDateTime},
        {MYSQL_TYPE_LONGLONG, 20, 0, TFieldType::ftLargeint},
        {MYSQL_TYPE_BIT, 8, 0, TFieldType::ftLargeint},
        {MYSQL_TYPE_INT24, 9, 0, TFieldType::ftInteger},
        {MYSQL_TYPE_DATE, 10, 0, TFieldType::ftDate},
        {MYSQL_TYPE_TIME, 10, 0, TFieldType::ftTime},
        {MYSQL_TYPE_YEAR, 4, 0, TFieldType::ftWord},
        {MYSQL_TYPE_VARCHAR, 40, 0, TFieldType::ftString},
        {MYSQL_TYPE_VAR_STRING, 40, BINARY_FLAG, TFieldType::ftString},
        {MYSQL_TYPE_ENUM, 1, 0, TFieldType::ftString},
        {MYSQL_TYPE_SET, 5, 0, TFieldType::ftString},
        {MYSQL_TYPE_STRING, 2, 0, TFieldType::ftString},
        {MYSQL_TYPE_BLOB, 65535, 0, TFieldType::ftMemo},
        {MYSQL_TYPE_BLOB, 0xFFFFFFFFu, 0, TFieldType::ftMemo},
        {MYSQL_TYPE_BLOB, 65535, BINARY_FLAG, TFieldType::ftBlob},
        {MYSQL_TYPE_GEOMETRY, 0xFFFFFFFFu, BINARY_FLAG, TFieldType::ftBlob},
    };
    for (const auto& c : cases) {
        // Only Type, Length and Flags are set; the other packet members keep their defaults, and
        // {} passes default mapping options.
        TFieldPacket f;
        f.Type = c.type;
        f.Length = c.length;
        f.Flags = c.flags;
        EXPECT_EQ(MapMySqlType(f, {}), c.expected) << int(c.type) << " " << c.length;
    }
    TFieldPacket unknown;
    unknown.Type = 99;
    // An unknown type code throws, and the message names the code.
    EXPECT_EQ(ErrorOf<EDatabaseError>([&] { MapMySqlType(unknown, {}); }), "Unknown MySQL datatype (99)");
}

TEST(FieldDesc, MembersFromTheFieldPacket) {
    TFieldPacket f;
    f.Name = "codigo";
    f.OrgName = "Codigonota";
    f.Table = "s";
    f.OrgTable = "saida";
    f.Type = MYSQL_TYPE_LONG;
    f.Length = 11;
    f.Flags = NOT_NULL_FLAG | PRI_KEY_FLAG | AUTO_INCREMENT_FLAG;
    // Column index 0 gives FieldNo 1, so field numbers count from one.
    TMySQLFieldDesc d = MakeFieldDesc(f, 0, {});
    EXPECT_EQ(d.FieldNo, 1);
    EXPECT_EQ(d.ActualName, "codigo");  // the table has an alias: the column alias is kept
    EXPECT_FALSE(d.Required);           // auto-increment columns are filled by the server
    EXPECT_TRUE(d.IsKey && d.IsPrimaryKey && d.IsAutoIncrement);

    // Table now matches OrgTable apart from case, and the next checks expect OrgName as
    // ActualName.
    f.Table = "SAIDA";
    // MULTIPLE_KEY_FLAG alone makes a key but not a primary key. NOT_NULL_FLAG without
    // AUTO_INCREMENT_FLAG makes the field required.
    f.Flags = NOT_NULL_FLAG | MULTIPLE_KEY_FLAG;
    d = MakeFieldDesc(f, 3, {});
    EXPECT_EQ(d.ActualName, "Codigonota");
    EXPECT_TRUE(d.Required);
    EXPECT_TRUE(d.IsKey);
    EXPECT_FALSE(d.IsPrimaryKey);

    // At length 300 a VAR_STRING stays ftString by default. LongStrings = false turns the same
    // column into ftMemo.
    f.Type = MYSQL_TYPE_VAR_STRING;
    f.Length = 300;
    EXPECT_EQ(MakeFieldDesc(f, 0, {}).DataType, TFieldType::ftString);
    TFieldMappingOptions shortStrings;
    shortStrings.LongStrings = false;
    EXPECT_EQ(MakeFieldDesc(f, 0, shortStrings).DataType, TFieldType::ftMemo);
}

TEST(RecordStore, ValuesNullsAndListOrder) {
    TRecordStore store;
    // Each layout entry is a field type and a size; a string size of 0 stores text of any length.
    store.SetLayout({{TFieldType::ftInteger, 0},
                     {TFieldType::ftString, 5},
                     {TFieldType::ftString, 40},
                     {TFieldType::ftFloat, 0},
                     {TFieldType::ftMemo, 0},
                     {TFieldType::ftString, 0}});
    TRecordItem* a = store.Append();
    uint8_t* r = a->Record();
    // A new row starts with every column null.
    for (size_t c = 0; c < store.ColumnCount(); ++c) EXPECT_TRUE(store.IsNull(r, c));
    store.SetInteger(r, 0, -7);
    store.SetString(r, 1, "abcdefgh");  // inline: cut to the column's size
    const std::string longText(100, 'L');
    store.SetString(r, 2, longText);  // out of line: kept whole
    store.SetFloat(r, 3, 12.5);
    // The embedded NUL survives, so string lengths are stored rather than found by a terminator.
    store.SetString(r, 4, std::string("bin\0ary", 7));
    store.SetString(r, 5, "no size given");
    EXPECT_EQ(store.GetInteger(r, 0), -7);
    EXPECT_EQ(store.GetString(r, 1), "abcde");
    EXPECT_EQ(store.GetString(r, 2), longText);
    EXPECT_EQ(store.GetFloat(r, 3), 12.5);
    EXPECT_EQ(store.GetString(r, 4), std::string_view("bin\0ary", 7));
    EXPECT_EQ(store.GetString(r, 5), "no size given");
    EXPECT_EQ(store.GetValue(r, 0), TVariant::FromInteger(-7));
    // SetNull clears a column that held a value, and GetValue then returns a null variant.
    store.SetNull(r, 3);
    EXPECT_TRUE(store.GetValue(r, 3).IsNull());

    TRecordItem* c = store.Append();
    // InsertBefore links the new item between a and c, and Count covers every linked item.
    TRecordItem* b = store.InsertBefore(c);
    EXPECT_EQ(store.Count(), 3u);
    EXPECT_EQ(store.First(), a);
    EXPECT_EQ(a->Next, b);
    EXPECT_EQ(b->Next, c);
    EXPECT_EQ(store.Last(), c);
    // Remove relinks both neighbours, so a->Next and c->Prev skip b.
    store.Remove(b);
    EXPECT_EQ(a->Next, c);
    EXPECT_EQ(c->Prev, a);
    EXPECT_EQ(store.Count(), 2u);
    // A removed item is reused, clean.
    TRecordItem* d = store.Append();
    EXPECT_TRUE(store.IsNull(d->Record(), 0));

    // Many rows: values survive the store's growth.
    for (int i = 0; i < 5000; ++i) {
        // 5000 appended rows, each with a long string, make the store grow while earlier rows hold
        // data.
        uint8_t* rec = store.Append()->Record();
        store.SetInteger(rec, 0, i);
        store.SetString(rec, 2, std::to_string(i) + longText);
    }
    int i = 0;
    // The walk starts after d and follows Next, so i counts rows in append order; a mismatch would
    // show a row moved or a string lost during growth.
    for (TRecordItem* it = d->Next; it; it = it->Next, ++i) {
        ASSERT_EQ(store.GetInteger(it->Record(), 0), i);
        ASSERT_EQ(store.GetString(it->Record(), 2), std::to_string(i) + longText);
    }
    EXPECT_EQ(i, 5000);
    // ClearItems empties the list, Count is 0 and First returns nullptr.
    store.ClearItems();
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_EQ(store.First(), nullptr);
}

}  // namespace
}  // namespace nota::test
