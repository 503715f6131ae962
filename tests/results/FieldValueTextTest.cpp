#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "db/CDatabase.h"
#include "db/CLongBinary.h"
#include "db/CRecordset.h"
#include "db/PseudoNull.h"
#include "db/RecordFieldExchange.h"
#include "results/FieldValueText.h"
#include "tests/support/GeneratedLocale.h"
#include "tests/support/IsolatedOdbc.h"
#include "tests/support/SqlScript.h"

namespace {

// One field of every kind the exchange functions bind, over a SQLite row of values and a row of
// NULLs.
class KindsSet : public CRecordset {
  public:
    explicit KindsSet(CDatabase* database) : CRecordset(database) { m_nFields = 11; }
    void DoFieldExchange(CFieldExchange* pFX) override {
        pFX->SetFieldType(CFieldExchange::outputColumn);
        RFX_Bool(pFX, "[b]", m_bool);
        RFX_Byte(pFX, "[y]", m_byte);
        RFX_Int(pFX, "[i]", m_int);
        RFX_Long(pFX, "[l]", m_long);
        RFX_Single(pFX, "[s]", m_single);
        RFX_Double(pFX, "[d]", m_double);
        RFX_Date(pFX, "[t]", m_stamp);
        RFX_Text(pFX, "[x]", m_text, 100);
        RFX_Binary(pFX, "[bin]", m_binary, 255);
        RFX_LongBinary(pFX, "[lb]", m_longBinary);
        RFX_Date(pFX, "[o]", m_ole);
    }
    // The buffer of a kind.
    void* Of(FieldKind kind) {
        switch (kind) {
            case FieldKind::Bool:
                return &m_bool;
            case FieldKind::Byte:
                return &m_byte;
            case FieldKind::Int:
                return &m_int;
            case FieldKind::Long:
                return &m_long;
            case FieldKind::Single:
                return &m_single;
            case FieldKind::Double:
                return &m_double;
            case FieldKind::Timestamp:
                return &m_stamp;
            case FieldKind::Text:
                return &m_text;
            case FieldKind::Binary:
                return &m_binary;
            case FieldKind::LongBinary:
                return &m_longBinary;
            default:
                return &m_ole;
        }
    }

    BOOL m_bool = 0;
    BYTE m_byte = 0;
    int m_int = 0;
    LONG m_long = 0;
    float m_single = 0;
    double m_double = 0;
    TIMESTAMP_STRUCT m_stamp{};
    CString m_text;
    CByteArray m_binary;
    CLongBinary m_longBinary;
    COleDateTime m_ole;
};

TIMESTAMP_STRUCT Stamp(int year, int month, int day, int hour, int minute, int second) {
    TIMESTAMP_STRUCT stamp{};
    stamp.year = static_cast<SQLSMALLINT>(year);
    stamp.month = static_cast<SQLUSMALLINT>(month);
    stamp.day = static_cast<SQLUSMALLINT>(day);
    stamp.hour = static_cast<SQLUSMALLINT>(hour);
    stamp.minute = static_cast<SQLUSMALLINT>(minute);
    stamp.second = static_cast<SQLUSMALLINT>(second);
    return stamp;
}

class FieldValueTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string connect = IsolatedOdbc::SqliteConnect(m_odbc.NewPath(".db"));
        SqlScript::Run(
            connect,
            {"CREATE TABLE k(n INTEGER PRIMARY KEY, b BIT, y TINYINT, i SMALLINT, l INTEGER, "
             "s REAL, d DOUBLE, t TIMESTAMP, x TEXT, bin BLOB, lb LONGVARBINARY, o TIMESTAMP)",
             "INSERT INTO k VALUES (1, 1, 7, -5, 123456, 0.5, 0.25, '2003-05-01 12:30:00', "
             "'text', x'0102', x'41420043', '2003-05-01 00:00:00')",
             "INSERT INTO k (n) VALUES (2)",
             "INSERT INTO k (n, y, i, l, s, d) VALUES (3, 255, 32484, 1246576928, -9.123e19, "
             "-9.123e19)"});
        ASSERT_TRUE(m_database.OpenEx(connect.c_str()));
        m_set.Open(CRecordset::snapshot,
                   "SELECT b, y, i, l, s, d, t, x, bin, lb, o FROM k ORDER BY n");
    }

    CString Format(FieldKind kind, BOOL longBinaryAsText = TRUE) {
        CString out = "stale";
        m_answer = FormatFieldValue(out, &m_set, m_set.Of(kind), kind, longBinaryAsText);
        return out;
    }
    int Parse(const char* text, FieldKind kind, CString* error = nullptr,
              BOOL longBinaryAsText = TRUE) {
        const CString input = text;
        return ParseFieldValue(&input, &m_set, m_set.Of(kind), kind, error, longBinaryAsText);
    }

    IsolatedOdbc& m_odbc = IsolatedOdbc::Shared();
    CDatabase m_database;
    KindsSet m_set{&m_database};
    int m_answer = -1;
};

TEST_F(FieldValueTextTest, TheExchangeFunctionsReadEveryKindAndFlagNulls) {
    EXPECT_EQ(Format(FieldKind::Bool), "TRUE");
    EXPECT_EQ(Format(FieldKind::Byte), "7");
    EXPECT_EQ(Format(FieldKind::Int), "-5");
    EXPECT_EQ(Format(FieldKind::Long), "123456");
    EXPECT_EQ(Format(FieldKind::Single), "0.5");
    EXPECT_EQ(Format(FieldKind::Double), "0.25");
    EXPECT_EQ(Format(FieldKind::Text), "text");
    EXPECT_EQ(m_set.m_binary, (CByteArray{1, 2}));
    // A long binary's bytes are no text: it shows its kind and size.
    EXPECT_EQ(Format(FieldKind::LongBinary), "(binary data, 4 bytes)");
    EXPECT_EQ(Format(FieldKind::LongBinary, FALSE), "");
    EXPECT_EQ(m_answer, 0);
    EXPECT_EQ(Format(FieldKind::Binary), "");
    EXPECT_EQ(m_answer, 0);
    EXPECT_EQ(m_set.m_ole.GetYear(), 2003);
    EXPECT_EQ(m_set.m_ole.GetDay(), 1);

    // The row of NULLs: each field flagged, each typed buffer holding its pseudo-null value.
    m_set.Move(1, SQL_FETCH_NEXT);
    for (FieldKind kind :
         {FieldKind::Bool, FieldKind::Byte, FieldKind::Int, FieldKind::Long, FieldKind::Single,
          FieldKind::Double, FieldKind::Timestamp, FieldKind::Text, FieldKind::LongBinary}) {
        SCOPED_TRACE(CodeOf(kind));
        EXPECT_TRUE(m_set.IsFieldNull(m_set.Of(kind)));
        EXPECT_EQ(Format(kind), "");
        EXPECT_EQ(m_answer, 1);
    }
    EXPECT_EQ(m_set.m_bool, kPseudoNullBool);
    EXPECT_EQ(m_set.m_byte, kPseudoNullByte);
    EXPECT_EQ(m_set.m_int, kPseudoNullInt);
    EXPECT_EQ(m_set.m_long, kPseudoNullLong);
    EXPECT_EQ(m_set.m_single, kPseudoNullSingle);
    EXPECT_EQ(m_set.m_double, kPseudoNullDouble);
    EXPECT_EQ(m_set.m_stamp.year, 99);
    EXPECT_EQ(m_set.m_stamp.fraction, 99u);
}

TEST_F(FieldValueTextTest, AnEmptyTextStoresThePseudoNull) {
    for (FieldKind kind : {FieldKind::Bool, FieldKind::Byte, FieldKind::Int, FieldKind::Long,
                           FieldKind::Single, FieldKind::Double, FieldKind::Timestamp}) {
        SCOPED_TRACE(CodeOf(kind));
        m_set.SetFieldDirty(nullptr, FALSE);
        ASSERT_EQ(Parse("", kind), 1);
        EXPECT_TRUE(m_set.IsFieldNull(m_set.Of(kind)));
        EXPECT_TRUE(m_set.IsFieldDirty(m_set.Of(kind)));
        EXPECT_EQ(Format(kind), "");
        EXPECT_EQ(m_answer, 1);
    }
    EXPECT_EQ(m_set.m_bool, 2);
    EXPECT_EQ(m_set.m_byte, 255);
    EXPECT_EQ(m_set.m_int, 32484);
    EXPECT_EQ(m_set.m_long, 0x4A4D4120);
    EXPECT_EQ(m_set.m_single, -9.123e19f);
    EXPECT_EQ(m_set.m_double, -9.123e19);
    const TIMESTAMP_STRUCT& stamp = m_set.m_stamp;
    EXPECT_EQ(std::vector<int>({stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute,
                                stamp.second, static_cast<int>(stamp.fraction)}),
              std::vector<int>(7, 99));
}

// The database's third row holds each kind's pseudo-null value, not NULL.
TEST_F(FieldValueTextTest, AValueEqualToThePseudoNullIsShownAsTheNumberItIs) {
    m_set.Move(1, SQL_FETCH_NEXT);
    m_set.Move(1, SQL_FETCH_NEXT);
    ASSERT_FALSE(m_set.IsEOF());
    struct Case {
        FieldKind kind;
        const char* shown;
    };
    const Case cases[] = {
        {FieldKind::Byte, "255"},          {FieldKind::Int, "32484"},
        {FieldKind::Long, "1246576928"},   {FieldKind::Single, "-9.123e+19"},
        {FieldKind::Double, "-9.123e+19"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_FALSE(m_set.IsFieldNull(m_set.Of(c.kind)));
        EXPECT_EQ(Format(c.kind), c.shown);
        EXPECT_EQ(m_answer, 1);
    }
    EXPECT_EQ(m_set.m_byte, kPseudoNullByte);
    EXPECT_EQ(m_set.m_int, kPseudoNullInt);
    EXPECT_EQ(m_set.m_long, kPseudoNullLong);
    EXPECT_EQ(m_set.m_single, kPseudoNullSingle);
    EXPECT_EQ(m_set.m_double, kPseudoNullDouble);
}

TEST_F(FieldValueTextTest, FormatsEveryKind) {
    ScopedLocaleCategory time(LC_TIME, "C");
    struct Case {
        FieldKind kind;
        std::function<void(KindsSet&)> set;
        const char* text;
    };
    const Case cases[] = {
        {FieldKind::Bool, [](KindsSet& s) { s.m_bool = 0; }, "FALSE"},
        {FieldKind::Bool, [](KindsSet& s) { s.m_bool = 5; }, "TRUE"},
        {FieldKind::Byte, [](KindsSet& s) { s.m_byte = 200; }, "200"},
        {FieldKind::Int, [](KindsSet& s) { s.m_int = -32768; }, "-32768"},
        {FieldKind::Long, [](KindsSet& s) { s.m_long = -2147483647; }, "-2147483647"},
        {FieldKind::Single, [](KindsSet& s) { s.m_single = 0.1f; }, "0.1"},
        {FieldKind::Single, [](KindsSet& s) { s.m_single = 1e-5f; }, "1e-05"},
        {FieldKind::Single, [](KindsSet& s) { s.m_single = 1234567.0f; }, "1234567"},
        {FieldKind::Single, [](KindsSet& s) { s.m_single = 804983.38f; }, "804983.4"},
        {FieldKind::Single, [](KindsSet& s) { s.m_single = 0.15f; }, "0.15"},
        {FieldKind::Single, [](KindsSet& s) { s.m_single = 100.0f; }, "100"},
        {FieldKind::Single, [](KindsSet& s) { s.m_single = 0.0001f; }, "0.0001"},
        {FieldKind::Single, [](KindsSet& s) { s.m_single = 1e7f; }, "1e+07"},
        {FieldKind::Single, [](KindsSet& s) { s.m_single = -8.540982e9f; }, "-8.540982e+09"},
        // Each side of the range written plainly without the exponent found first.
        {FieldKind::Single, [](KindsSet& s) { s.m_single = 0.0f; }, "0"},
        {FieldKind::Single, [](KindsSet& s) { s.m_single = -0.5f; }, "-0.5"},
        {FieldKind::Single, [](KindsSet& s) { s.m_single = 0.001f; }, "0.001"},
        {FieldKind::Single, [](KindsSet& s) { s.m_single = 0.0009999f; }, "0.0009999"},
        {FieldKind::Single, [](KindsSet& s) { s.m_single = 999999.94f; }, "999999.94"},
        {FieldKind::Single, [](KindsSet& s) { s.m_single = 1e6f; }, "1000000"},
        {FieldKind::Single, [](KindsSet& s) { s.m_single = 9999999.0f; }, "9999999"},
        {FieldKind::Double, [](KindsSet& s) { s.m_double = 1.0 / 3; }, "0.3333333333333"},
        {FieldKind::Double, [](KindsSet& s) { s.m_double = 1e20; }, "1e+20"},
        {FieldKind::Double, [](KindsSet& s) { s.m_double = -2.5; }, "-2.5"},
        {FieldKind::Text, [](KindsSet& s) { s.m_text = std::string("a\0b", 3); },
         "a"},  // compared with its size below
        {FieldKind::Timestamp, [](KindsSet& s) { s.m_stamp = Stamp(2003, 5, 1, 0, 0, 0); },
         "05/01/03"},
        {FieldKind::Timestamp, [](KindsSet& s) { s.m_stamp = Stamp(2003, 5, 1, 12, 30, 0); },
         "Thu May  1 12:30:00 2003"},
        {FieldKind::Timestamp, [](KindsSet& s) { s.m_stamp = Stamp(0, 0, 0, 12, 30, 5); },
         "12:30:05"},
        {FieldKind::OleDate, [](KindsSet& s) { s.m_ole = 37742.5; }, "05/01/03 12:00:00"},
        {FieldKind::OleDate, [](KindsSet& s) { s.m_ole = 37742.0; }, "05/01/03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        c.set(m_set);
        m_set.SetFieldNull(m_set.Of(c.kind), FALSE);
        const CString shown = Format(c.kind);
        EXPECT_EQ(m_answer, 1);
        if (c.kind == FieldKind::Text) {
            EXPECT_EQ(shown, std::string("a\0b", 3));
        } else {
            EXPECT_EQ(shown, c.text);
        }
    }
    CString out = "stale";
    EXPECT_EQ(FormatFieldValue(out, &m_set, &m_set.m_long, static_cast<FieldKind>(5), TRUE), 0);
    EXPECT_EQ(out, "");
    std::time_t none = 0;
    EXPECT_EQ(FormatFieldValue(out, nullptr, &none, FieldKind::Date, TRUE), 1);
    EXPECT_EQ(out, "");
}

TEST_F(FieldValueTextTest, ParsesEveryKind) {
    ScopedLocaleCategory time(LC_TIME, "C");
    struct Case {
        const char* text;
        FieldKind kind;
        const char* shown;  // the stored value's text
    };
    const Case cases[] = {
        {"TrUe", FieldKind::Bool, "TRUE"},
        {"yes", FieldKind::Bool, "TRUE"},
        {" On ", FieldKind::Bool, "TRUE"},
        {"-1", FieldKind::Bool, "TRUE"},
        {"1", FieldKind::Bool, "TRUE"},
        {"OFF", FieldKind::Bool, "FALSE"},
        {"no", FieldKind::Bool, "FALSE"},
        {"false", FieldKind::Bool, "FALSE"},
        {"0", FieldKind::Bool, "FALSE"},
        {"804983.4", FieldKind::Single, "804983.4"},
        {"257", FieldKind::Byte, "1"},
        {"12abc", FieldKind::Int, "12"},
        {"abc", FieldKind::Int, "0"},
        {" -42", FieldKind::Long, "-42"},
        {"99999999999", FieldKind::Long, "2147483647"},
        {"2.5e3", FieldKind::Single, "2500"},
        {"0.1", FieldKind::Double, "0.1"},
        {"05/01/03", FieldKind::Timestamp, "05/01/03"},
        {"05/01/03 12:30:00", FieldKind::Timestamp, "Thu May  1 12:30:00 2003"},
        {"2003-05-01 12:30:00", FieldKind::Timestamp, "Thu May  1 12:30:00 2003"},
        // Not a date text: the leading number is an OLE date, days since 30 December 1899.
        {"37742.5", FieldKind::Timestamp, "Thu May  1 12:00:00 2003"},
        {"abc", FieldKind::Timestamp, "12/30/99"},
        {"37742.75", FieldKind::OleDate, "05/01/03 18:00:00"},
        {"plain", FieldKind::Text, "plain"},
        {"AB", FieldKind::LongBinary, "(binary data, 2 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " as kind " + std::to_string(CodeOf(c.kind)));
        m_set.SetFieldDirty(nullptr, FALSE);
        CString error;
        ASSERT_EQ(Parse(c.text, c.kind, &error), 1);
        EXPECT_EQ(error, "");
        EXPECT_FALSE(m_set.IsFieldNull(m_set.Of(c.kind)));
        EXPECT_TRUE(m_set.IsFieldDirty(m_set.Of(c.kind)));
        EXPECT_EQ(Format(c.kind), c.shown);
    }
    EXPECT_EQ(m_set.m_stamp.fraction, 0u);
    EXPECT_EQ(m_set.m_longBinary.m_dwDataLength, 2u);

    // An empty text makes a long binary NULL (the column may be NULL).
    ASSERT_EQ(Parse("", FieldKind::LongBinary), 1);
    EXPECT_TRUE(m_set.IsFieldNull(&m_set.m_longBinary));
    EXPECT_TRUE(m_set.m_longBinary.m_hData.empty());
}

TEST_F(FieldValueTextTest, RefusedTextsGiveTheirMessagesAndKeepTheValue) {
    ScopedLocaleCategory time(LC_TIME, "C");
    struct Case {
        const char* text;
        FieldKind kind;
        BOOL longBinaryAsText;
        const char* error;
    };
    const Case cases[] = {
        {"99999999", FieldKind::Timestamp, TRUE, "'99999999' is not a valid date!"},
        {"-700000", FieldKind::OleDate, TRUE, ""},
        {"x", FieldKind::Binary, TRUE, "Trying to store unsupported field type to data source"},
        {"x", FieldKind::LongBinary, FALSE,
         "Trying to store unsupported field type to data source"},
        {"", FieldKind::OleDate, TRUE, "'' is not a valid date!"},
        {"maybe", FieldKind::Bool, TRUE, "'maybe' is not a valid Yes/No value!"},
        {"1.5", FieldKind::Bool, TRUE, "'1.5' is not a valid Yes/No value!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.error[0] == '\0') {
            // A number outside the OLE range still becomes the (invalid) date, as the fallback
            // says; it is not refused.
            EXPECT_EQ(Parse(c.text, c.kind, nullptr, c.longBinaryAsText), 1);
            EXPECT_EQ(m_set.m_ole.GetStatus(), COleDateTime::invalid);
            continue;
        }
        const TIMESTAMP_STRUCT before = m_set.m_stamp;
        CString error;
        EXPECT_EQ(Parse(c.text, c.kind, &error, c.longBinaryAsText), 0);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(std::memcmp(&before, &m_set.m_stamp, sizeof before), 0);
        EXPECT_EQ(Parse(c.text, c.kind, nullptr, c.longBinaryAsText), 0) << "no holder is fine";
    }
    EXPECT_EQ(Parse("x", static_cast<FieldKind>(5)), 0);

    // Kind 8, a time value: out of the 1970 to 2037 range is refused.
    std::time_t moment = 0;
    CString error;
    const CString old = "1960-01-01";
    EXPECT_EQ(ParseFieldValue(&old, nullptr, &moment, FieldKind::Date, &error, TRUE), 0);
    EXPECT_EQ(error, "Date '1960-01-01' out of range (it is either before 1970 or after 2037)!");
    EXPECT_EQ(moment, 0);
    const CString may = "05/01/03 12:30:00";
    ASSERT_EQ(ParseFieldValue(&may, nullptr, &moment, FieldKind::Date, &error, TRUE), 1);
    CString shown;
    FormatFieldValue(shown, nullptr, &moment, FieldKind::Date, TRUE);
    EXPECT_EQ(shown, "Thu May  1 12:30:00 2003");
}

// Numbers keep "." under a comma-decimal LC_NUMERIC; dates follow a non-C LC_TIME.
TEST_F(FieldValueTextTest, NumbersKeepThePointAndDatesFollowTheUsersLocale) {
    GeneratedLocale german("de_DE", "UTF-8");
    ScopedLocaleCategory numbers(LC_NUMERIC, german.Name());
    ScopedLocaleCategory time(LC_TIME, german.Name());
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    ASSERT_STREQ(probe, "2,5") << "the locale really writes a comma";

    m_set.m_double = 2.5;
    m_set.SetFieldNull(&m_set.m_double, FALSE);
    EXPECT_EQ(Format(FieldKind::Double), "2.5");
    m_set.m_single = 0.25f;
    m_set.SetFieldNull(&m_set.m_single, FALSE);
    EXPECT_EQ(Format(FieldKind::Single), "0.25");
    ASSERT_EQ(Parse("1.75", FieldKind::Double), 1);
    EXPECT_EQ(m_set.m_double, 1.75);

    m_set.m_stamp = Stamp(2003, 5, 1, 0, 0, 0);
    m_set.SetFieldNull(&m_set.m_stamp, FALSE);
    EXPECT_EQ(Format(FieldKind::Timestamp), "01.05.2003");
    ASSERT_EQ(Parse("24.12.2004 18:45:00", FieldKind::Timestamp), 1);
    EXPECT_EQ(m_set.m_stamp.year, 2004);
    EXPECT_EQ(m_set.m_stamp.month, 12);
    EXPECT_EQ(m_set.m_stamp.day, 24);
    EXPECT_EQ(m_set.m_stamp.hour, 18);
    EXPECT_EQ(m_set.m_stamp.minute, 45);
    // The German "%c" ends with the (empty) time zone name.
    EXPECT_EQ(Format(FieldKind::Timestamp).rfind("Fr 24 Dez 2004 18:45:00", 0), 0u);
}

// Dates and times read as strftime writes the locale's "%c", "%x" and "%X", in locales whose
// formats hold names, padded days, 12-hour clocks, zone names and multibyte texts.
TEST_F(FieldValueTextTest, NumbersReadAsPrintfWritesThem) {
    auto printed = [](const char* form, double value) {
        char text[64];
        std::snprintf(text, sizeof text, form, value);
        return std::string(text);
    };
    std::vector<double> doubles = {0.0,
                                   -0.0,
                                   0.1,
                                   1.0 / 3,
                                   2.5,
                                   -12345.25,
                                   1e13,
                                   9999999999999.0,
                                   99999999999995.0,
                                   1234567890123.4,
                                   0.0001,
                                   0.00001,
                                   0.00012345,
                                   0.1 + 0.2,
                                   123.456,
                                   999.9999999999999,
                                   -0.5,
                                   1.5e-300,
                                   4.9e-324,
                                   2.2250738585072014e-308,
                                   1.7976931348623157e308,
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()};
    std::vector<float> singles = {
        0.0f,      0.15f,  1e-5f,   1234567.0f, 999999.5f,
        123456.7f, 1e-40f, 3.4e38f, -7.25f,     std::numeric_limits<float>::infinity()};
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i) {
        const double magnitude = std::pow(10.0, static_cast<int>(random() % 40) - 20);
        doubles.push_back(static_cast<double>(random() % 100000000) / 7 * magnitude);
        doubles.push_back(static_cast<double>(random() % 4000) * 0.25);
        singles.push_back(
            static_cast<float>(static_cast<double>(random() % 100000) / 3 * magnitude));
    }
    m_set.SetFieldNull(&m_set.m_double, FALSE);
    m_set.SetFieldNull(&m_set.m_single, FALSE);
    for (double value : doubles) {
        m_set.m_double = value;
        EXPECT_EQ(Format(FieldKind::Double), printed("%.13g", value)) << printed("%.17g", value);
    }
    // A single: the fewest significant digits that read back as the same single.
    for (float value : singles) {
        m_set.m_single = value;
        const CString shown = Format(FieldKind::Single);
        EXPECT_EQ(std::strtof(shown.c_str(), nullptr), value) << shown;
        const std::string mantissa = shown.substr(0, shown.find('e'));
        const std::size_t first = mantissa.find_first_of("123456789");
        if (std::isfinite(value) && first != std::string::npos) {
            int digits = 0;
            for (std::size_t at = first; at <= mantissa.find_last_of("123456789"); ++at) {
                digits += mantissa[at] != '.' ? 1 : 0;
            }
            if (digits > 1) {
                char fewer[400];
                std::snprintf(fewer, sizeof fewer, "%.*g", digits - 1, static_cast<double>(value));
                EXPECT_NE(std::strtof(fewer, nullptr), value) << shown << " is not the shortest";
            }
        }
    }
}

TEST_F(FieldValueTextTest, DatesReadAsStrftimeWritesThemInEveryLocale) {
    struct Stamped {
        int year, month, day, hour, minute, second;
    };
    const Stamped stamps[] = {
        {2003, 5, 1, 0, 0, 0},   {2004, 12, 24, 18, 45, 7}, {1999, 1, 5, 0, 0, 1},
        {2020, 2, 29, 12, 0, 0}, {2037, 10, 9, 23, 59, 59}, {0, 0, 0, 13, 5, 9},
        {999, 3, 3, 1, 2, 3},    {1850, 3, 1, 6, 7, 8},     {1600, 2, 29, 23, 0, 0},
        {2100, 3, 1, 0, 0, 0},
    };
    for (const char* source : {"C", "en_US", "de_DE", "ja_JP", "fr_FR"}) {
        SCOPED_TRACE(source);
        std::unique_ptr<GeneratedLocale> generated;
        if (std::strcmp(source, "C") != 0) {
            generated = std::make_unique<GeneratedLocale>(source, "UTF-8");
        }
        ScopedLocaleCategory time(LC_TIME, generated ? generated->Name() : std::string("C"));
        for (const Stamped& s : stamps) {
            std::tm parts{};
            parts.tm_year = s.year - 1900;
            parts.tm_mon = s.month - 1;
            parts.tm_mday = s.day;
            parts.tm_hour = s.hour;
            parts.tm_min = s.minute;
            parts.tm_sec = s.second;
            if (s.month != 0) {
                timegm(&parts);  // the weekday
                parts.tm_isdst = -1;
                parts.tm_gmtoff = 0;
                parts.tm_zone = nullptr;
            }
            const char* form = s.hour == 0 && s.minute == 0 && s.second == 0 ? "%x"
                               : s.month != 0                                ? "%c"
                                                                             : "%X";
            char expected[256];
            const std::size_t length = std::strftime(expected, sizeof expected, form, &parts);
            m_set.m_stamp = Stamp(s.year, s.month, s.day, s.hour, s.minute, s.second);
            m_set.SetFieldNull(&m_set.m_stamp, FALSE);
            EXPECT_EQ(Format(FieldKind::Timestamp), std::string(expected, length))
                << s.year << "-" << s.month << "-" << s.day << " " << s.hour << ":" << s.minute;
        }
    }
}

// What a long binary shows: an OLE object (Access's header bytes first) or other bytes, and the
// size in bytes, KB or MB.
TEST(LongBinaryPlaceholderTest, NamesTheKindAndTheSize) {
    struct Placeholder {
        std::vector<BYTE> start;
        std::size_t size;
        const char* shown;
    } cases[] = {
        {{}, 0, "(binary data, 0 bytes)"},
        {{0x00}, 1, "(binary data, 1 byte)"},
        {{0x15, 0x1C, 0x2F}, 1023, "(OLE object, 1023 bytes)"},
        {{0x15, 0x1C}, 21626, "(OLE object, 21 KB)"},
        {{0x15, 0x00}, 1536, "(binary data, 2 KB)"},
        {{0xFF, 0xD8}, 3 * 1024 * 1024 + 300 * 1024, "(binary data, 3.3 MB)"},
    };
    for (const Placeholder& c : cases) {
        CLongBinary block;
        block.m_hData.assign(c.size, 0);
        std::copy(c.start.begin(), c.start.begin() + std::min(c.start.size(), c.size),
                  block.m_hData.begin());
        block.m_dwDataLength = c.size;
        EXPECT_EQ(LongBinaryPlaceholder(block), c.shown);
    }
}

}  // namespace
