#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "db/CDatabase.h"
#include "db/CRecordset.h"
#include "db/RecordFieldExchange.h"
#include "tests/support/IsolatedOdbc.h"
#include "tests/support/SqlScript.h"

namespace {

// A short text, a memo kept up to 200,000 characters and a long binary.
class LongValuesSet : public CRecordset {
  public:
    explicit LongValuesSet(CDatabase* database) : CRecordset(database) { m_nFields = 4; }
    void DoFieldExchange(CFieldExchange* pFX) override {
        pFX->SetFieldType(CFieldExchange::outputColumn);
        RFX_Long(pFX, "[id]", m_id);
        RFX_Text(pFX, "[short]", m_short, 255);
        RFX_Text(pFX, "[memo]", m_memo, 200000);
        RFX_LongBinary(pFX, "[blob]", m_blob);
    }

    LONG m_id = 0;
    CString m_short;
    CString m_memo;
    CLongBinary m_blob;
};

std::string Repeat(const std::string& piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

std::string SqlText(const std::string& text) {
    return "'" + text + "'";
}

std::string SqlBlob(const std::vector<BYTE>& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string literal = "x'";
    for (BYTE b : bytes) {
        literal += kDigits[b >> 4];
        literal += kDigits[b & 15];
    }
    return literal + "'";
}

// Each value is read with a buffer sized for its column and grows only where the value needs it:
// what arrives must be the value whole, or cut exactly at the field's length.
TEST(RecordsetReadTest, LongValuesArriveWholeAndShortTextsExactly) {
    IsolatedOdbc& odbc = IsolatedOdbc::Shared();
    const std::string connect = IsolatedOdbc::SqliteConnect(odbc.NewPath(".db"));
    // A memo of 100,000 characters, some of two bytes, no two pieces alike; a long binary of 1 MB.
    std::string memo;
    std::size_t characters = 0;
    for (int i = 0; characters < 99000; ++i) {
        const std::string number = std::to_string(i);
        memo += number + (i % 3 == 0 ? "é" : ",");
        characters += number.size() + 1;
    }
    memo += Repeat("x", 100000 - characters);
    std::mt19937 random(10);
    std::vector<BYTE> blob(1 << 20);
    for (BYTE& b : blob) {
        b = static_cast<BYTE>(random());
    }
    struct Row {
        std::string text;
        std::optional<std::string> memo;
        std::vector<BYTE> blob;
        std::string shown;  // the short text the field holds
        bool cut;
    };
    const std::vector<Row> rows = {
        {"a", memo, blob, "a", false},
        {Repeat("z", 255), "", {0, 1, 0}, Repeat("z", 255), false},
        {Repeat("é", 255), std::nullopt, {}, Repeat("é", 255), false},
        // Four bytes a character: 1020 bytes, the most that 255 characters take.
        {Repeat("\xF0\x9D\x84\x9E", 255), "m", {7}, Repeat("\xF0\x9D\x84\x9E", 255), false},
        {Repeat("z", 256), "", {}, Repeat("z", 255), true},
        {Repeat("é", 300), "", {}, Repeat("é", 255), true},
    };
    std::vector<std::string> script = {
        "CREATE TABLE v(id INTEGER PRIMARY KEY, short VARCHAR(255), memo TEXT, blob BLOB)"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        script.push_back("INSERT INTO v VALUES (" + std::to_string(i) + ", " +
                         SqlText(rows[i].text) + ", " +
                         (rows[i].memo ? SqlText(*rows[i].memo) : std::string("NULL")) + ", " +
                         SqlBlob(rows[i].blob) + ")");
    }
    SqlScript::Run(connect, script);

    // The driver's static cursor, and the client-side cache of a driver that cannot scroll.
    for (DWORD options : {DWORD{0}, DWORD{CDatabase::useCursorLib}}) {
        SCOPED_TRACE(options == 0 ? "static cursor" : "client cache");
        CDatabase database;
        ASSERT_TRUE(database.OpenEx(connect.c_str(), options));
        LongValuesSet set(&database);
        set.Open(CRecordset::snapshot, "SELECT id, short, memo, blob FROM v ORDER BY id");
        // Forward, then back from the end, so that the cache hands on what it kept (it does not
        // keep whether a value was cut).
        std::vector<long> order;
        for (long i = 0; i < static_cast<long>(rows.size()); ++i) {
            order.push_back(i);
        }
        for (long i = static_cast<long>(rows.size()) - 1; i >= 0; --i) {
            order.push_back(i);
        }
        for (std::size_t step = 0; step < order.size(); ++step) {
            const long index = order[step];
            const bool readFromDriver = step < rows.size();
            SCOPED_TRACE("row " + std::to_string(index));
            set.Move(index - set.GetCurrentRecordIndex(), SQL_FETCH_RELATIVE);
            const Row& row = rows[static_cast<std::size_t>(index)];
            ASSERT_EQ(set.m_id, index);
            EXPECT_EQ(set.m_short, row.shown);
            if (readFromDriver) {
                EXPECT_EQ(set.GetBoundFields()[1].wasCut, row.cut);
            }
            EXPECT_EQ(set.IsFieldNull(&set.m_memo), !row.memo.has_value());
            EXPECT_EQ(set.m_memo, row.memo.value_or(""));
            EXPECT_FALSE(set.GetBoundFields()[2].wasCut);
            EXPECT_EQ(set.m_blob.m_dwDataLength, row.blob.size());
            EXPECT_TRUE(set.m_blob.m_hData == row.blob);
        }
    }
}

// The MDB Tools driver answers "no data" to the first read of an OLE object as text: the field
// is NULL, not an empty text. The Access driver gives the object's bytes as hexadecimal digits.
TEST(RecordsetReadTest, NoDataForAValueMakesTheFieldNull) {
    class PictureAsText : public CRecordset {
      public:
        explicit PictureAsText(CDatabase* database) : CRecordset(database) { m_nFields = 2; }
        void DoFieldExchange(CFieldExchange* pFX) override {
            pFX->SetFieldType(CFieldExchange::outputColumn);
            RFX_Text(pFX, "[CategoryName]", m_name, 15);
            RFX_Text(pFX, "[Picture]", m_picture, 100);
        }
        CString m_name;
        CString m_picture = "stale";
    };
    const std::string path = IsolatedOdbc::Shared().CopyAccessFile("nwind.mdb");
    CDatabase mdbTools;
    ASSERT_TRUE(mdbTools.OpenEx(IsolatedOdbc::MdbToolsConnect(path).c_str()));
    PictureAsText set(&mdbTools);
    set.Open(CRecordset::forwardOnly, "SELECT CategoryName, Picture FROM Categories");
    ASSERT_FALSE(set.IsEOF());
    EXPECT_EQ(set.m_name, "Beverages");
    EXPECT_FALSE(set.IsFieldNull(&set.m_name));
    EXPECT_TRUE(set.IsFieldNull(&set.m_picture));
    EXPECT_EQ(set.m_picture, "");

    CDatabase access;
    ASSERT_TRUE(access.OpenEx(IsolatedOdbc::AccessConnect(path).c_str()));
    PictureAsText hex(&access);
    hex.Open(CRecordset::forwardOnly, "SELECT CategoryName, Picture FROM Categories");
    ASSERT_FALSE(hex.IsEOF());
    EXPECT_EQ(hex.m_name, "Beverages");
    EXPECT_FALSE(hex.IsFieldNull(&hex.m_picture));
    // The OLE header of the bitmap: its first bytes 15 1C 2F 00, its class "Bitmap Image".
    EXPECT_EQ(hex.m_picture.size(), 100u);
    EXPECT_EQ(hex.m_picture.rfind("151C2F00", 0), 0u) << hex.m_picture;
    EXPECT_NE(hex.m_picture.find("4269746D617020496D616765"), std::string::npos) << hex.m_picture;
}

}  // namespace
