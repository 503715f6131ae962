#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "db/CDatabase.h"
#include "db/CRecordset.h"
#include "results/CGXDynamicRecordset.h"
#include "tests/support/IsolatedOdbc.h"
#include "tests/support/SqlScript.h"

#ifndef QUILLMAR_ACCESS_DRIVER_MODULE
#error "QUILLMAR_ACCESS_DRIVER_MODULE must name the built Access driver module"
#endif

namespace {

// What a field hands on after a move: its value's bytes and every flag the layers above read.
struct FieldState {
    FieldKind kind = FieldKind::None;
    bool isNull = false;
    bool heldAsText = false;
    bool wasCut = false;
    bool arrivesAsSingle = false;
    std::vector<char> bytes;

    bool operator==(const FieldState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FieldState& state) {
    out << "kind " << CodeOf(state.kind) << (state.isNull ? " NULL" : "")
        << (state.heldAsText ? " as text" : "") << (state.wasCut ? " cut" : "")
        << (state.arrivesAsSingle ? " single" : "") << " " << state.bytes.size() << " bytes";
    if (state.bytes.size() <= 64) {
        out << " '" << std::string(state.bytes.begin(), state.bytes.end()) << "'";
    }
    return out;
}

FieldState StateOf(const BoundField& field) {
    FieldState state{field.kind,   field.isNull,          field.heldAsText,
                     field.wasCut, field.arrivesAsSingle, {}};
    if (field.isNull) {
        return state;
    }
    const auto raw = [&](std::size_t size) {
        const auto* begin = static_cast<const char*>(field.value);
        state.bytes.assign(begin, begin + size);
    };
    if (field.heldAsText) {
        state.bytes.assign(field.text.begin(), field.text.end());
        return state;
    }
    switch (field.kind) {
        case FieldKind::Text: {
            const auto& text = *static_cast<const CString*>(field.value);
            state.bytes.assign(text.begin(), text.end());
            break;
        }
        case FieldKind::Binary: {
            const auto& bytes = *static_cast<const CByteArray*>(field.value);
            state.bytes.assign(bytes.begin(), bytes.end());
            break;
        }
        case FieldKind::LongBinary: {
            const auto& block = *static_cast<const CLongBinary*>(field.value);
            state.bytes.assign(
                block.m_hData.begin(),
                block.m_hData.begin() + static_cast<std::ptrdiff_t>(block.m_dwDataLength));
            break;
        }
        case FieldKind::Byte:
            raw(1);
            break;
        case FieldKind::Double:
            raw(sizeof(double));
            break;
        case FieldKind::Timestamp:
            raw(sizeof(TIMESTAMP_STRUCT));
            break;
        default:
            raw(4);
    }
    return state;
}

using Row = std::vector<FieldState>;

Row RowOf(const CRecordset& set) {
    Row row;
    for (const BoundField& field : set.GetBoundFields()) {
        row.push_back(StateOf(field));
    }
    return row;
}

struct Reading {
    std::vector<Row> rows;
    std::size_t rowsPerFetchAtOpen = 0;
    std::size_t rowsPerFetchAtEnd = 0;
};

// Opens the statement with the given rows per fetch and reads its records in the order given
// (indexes counted from 0; past the end there is nothing to read), or forward to the end when
// none is given.
Reading Read(CDatabase& database, const std::string& sql, std::size_t rowsPerFetch,
             UINT openType = CRecordset::AFX_DB_USE_DEFAULT_TYPE,
             const std::vector<long>& order = {}) {
    CGXDynamicRecordset set(&database);
    set.SetRowsPerFetch(rowsPerFetch);
    set.SetSqlText(sql.c_str());
    set.Open(openType);
    Reading reading;
    reading.rowsPerFetchAtOpen = set.GetRowsPerFetch();
    if (order.empty()) {
        for (; !set.IsEOF(); set.Move(1, SQL_FETCH_NEXT)) {
            reading.rows.push_back(RowOf(set));
        }
    } else {
        for (long index : order) {
            set.Move(index - set.GetCurrentRecordIndex(), SQL_FETCH_RELATIVE);
            if (set.IsEOF()) {
                break;
            }
            reading.rows.push_back(RowOf(set));
        }
    }
    reading.rowsPerFetchAtEnd = set.GetRowsPerFetch();
    return reading;
}

void ExpectSameRows(const std::vector<Row>& blocks, const std::vector<Row>& single) {
    ASSERT_EQ(blocks.size(), single.size());
    for (std::size_t r = 0; r < blocks.size(); ++r) {
        ASSERT_EQ(blocks[r].size(), single[r].size());
        for (std::size_t f = 0; f < blocks[r].size(); ++f) {
            EXPECT_EQ(blocks[r][f], single[r][f]) << "record " << r << ", field " << f + 1;
        }
    }
}

// Reads the statement in blocks and one row at a time; both must hand on the same records.
// Answers the rows per fetch the block reading opened with.
std::size_t ExpectBlocksReadAsSingleRows(CDatabase& database, const std::string& sql,
                                         UINT openType = CRecordset::AFX_DB_USE_DEFAULT_TYPE,
                                         const std::vector<long>& order = {}) {
    const Reading single = Read(database, sql, 1, openType, order);
    const Reading blocks = Read(database, sql, 256, openType, order);
    EXPECT_EQ(single.rowsPerFetchAtOpen, 1u);
    EXPECT_FALSE(single.rows.empty()) << sql;
    ExpectSameRows(blocks.rows, single.rows);
    return blocks.rowsPerFetchAtOpen;
}

std::string Repeat(const std::string& piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

std::string Concat(std::initializer_list<std::string> parts) {
    std::string text;
    for (const std::string& part : parts) {
        text.append(part);
    }
    return text;
}

std::string Quoted(const std::string& text) {
    return Concat({"'", text, "'"});
}

std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string literal = "x'";
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        literal += kDigits[b >> 4];
        literal += kDigits[b & 15];
    }
    return literal + "'";
}

// 700 rows of every kind the dynamic recordset binds, with NULLs in every column; memos and long
// binaries beyond the first piece a value is read in, and texts longer than their column, now and
// then, at places that fall on a block's first and last rows too; numbers that do not fit their
// field's buffer, as SQLite keeps whatever it is given.
std::string EveryKindTable() {
    IsolatedOdbc& odbc = IsolatedOdbc::Shared();
    const std::string connect = IsolatedOdbc::SqliteConnect(odbc.NewPath(".db"));
    std::vector<std::string> script = {
        "CREATE TABLE k(id INTEGER PRIMARY KEY, flag BIT, tiny TINYINT, small SMALLINT, "
        "whole INTEGER, real4 REAL, real8 DOUBLE, stamp TIMESTAMP, short VARCHAR(10), "
        "memo TEXT, bin VARBINARY(255), blob BLOB, amount NUMERIC(10,2))"};
    std::mt19937 random(22);
    for (int id = 0; id < 700; ++id) {
        const auto null = [&](int every, const std::string& value) {
            return id % every == 3 ? std::string("NULL") : value;
        };
        const bool longOne = id % 97 == 50 || id == 255 || id == 256 || id == 511;
        std::string memo = Repeat(std::to_string(id) + (id % 3 == 0 ? "é" : ","),
                                  longOne ? 3000 : static_cast<std::size_t>(id % 50));
        std::string bin;
        std::string blob;
        for (int i = 0; i < (id % 11 == 0 ? 300 : id % 40); ++i) {
            bin += static_cast<char>(random());
        }
        for (int i = 0; i < (longOne ? 9000 : id % 70); ++i) {
            blob += static_cast<char>(random());
        }
        const std::string small = id % 29 == 1   ? Quoted("not a number")
                                  : id % 31 == 1 ? std::string("4294967297")
                                  : id % 37 == 1 ? Quoted(Repeat("9", 40))
                                                 : std::to_string(id * 37 - 9000);
        const std::string stamp = Quoted(
            Concat({"2003-05-0", std::to_string(id % 9 + 1), " 12:30:4", std::to_string(id % 10)}));
        script.push_back(
            Concat({"INSERT INTO k VALUES (",
                    std::to_string(id),
                    ", ",
                    null(5, std::to_string(id % 2)),
                    ", ",
                    null(6, std::to_string(id % 256)),
                    ", ",
                    null(7, small),
                    ", ",
                    null(8, std::to_string(id * 1000003 - 300000000)),
                    ", ",
                    null(9, Concat({std::to_string(id), ".125"})),
                    ", ",
                    null(10, Concat({std::to_string(id), ".1e-3"})),
                    ", ",
                    null(11, stamp),
                    ", ",
                    null(12, Quoted(Repeat(id % 2 == 0 ? "ü" : "a", longOne ? 30 : id % 11))),
                    ", ",
                    null(13, Quoted(memo)),
                    ", ",
                    null(14, Hex(bin)),
                    ", ",
                    null(15, Hex(blob)),
                    ", ",
                    null(16, Concat({std::to_string(id), ".25"})),
                    ")"}));
    }
    SqlScript::Run(connect, script);
    return connect;
}

const std::string& EveryKindConnect() {
    static const std::string connect = EveryKindTable();
    return connect;
}

// The SQLite driver's static cursor: blocks are read forward, backward and by jumps, and a value
// longer than its slot is read again from its row alone.
TEST(RecordsetBlockFetchTest, TheStaticCursorHandsOnWhatSingleRowsDoForEveryKind) {
    CDatabase database;
    ASSERT_TRUE(database.OpenEx(EveryKindConnect().c_str()));
    const std::string sql = "SELECT * FROM k ORDER BY id";
    EXPECT_EQ(ExpectBlocksReadAsSingleRows(database, sql), 256u);
    std::vector<long> order;
    for (long i = 699; i >= 0; i -= 3) {
        order.push_back(i);
    }
    for (long i : {0L, 600L, 255L, 256L, 10L, 511L, 699L, 300L, 700L}) {
        order.push_back(i);
    }
    ExpectBlocksReadAsSingleRows(database, sql, CRecordset::snapshot, order);
}

// The static cursor reads ahead as it is walked: a jump's row alone, then more rows with each step
// on from the block in either direction, up to a whole block. Each walk reads the records a row at
// a time too: the steps back from a jump, a run forward that fills a whole block and goes on past
// it, deletes' pattern of a record and the one before it from the end down, and a walk that
// crosses the values read again from their rows alone (rows 255, 256, 511) while the block grows.
TEST(RecordsetBlockFetchTest, TheStaticCursorHandsOnWhatSingleRowsDoOnEveryWalk) {
    CDatabase database;
    ASSERT_TRUE(database.OpenEx(EveryKindConnect().c_str()));
    const std::string sql = "SELECT * FROM k ORDER BY id";
    auto range = [](long from, long to) {
        std::vector<long> order;
        for (long i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1) {
            order.push_back(i);
        }
        return order;
    };
    auto joined = [](std::initializer_list<std::vector<long>> parts) {
        std::vector<long> order;
        for (const std::vector<long>& part : parts) {
            order.insert(order.end(), part.begin(), part.end());
        }
        return order;
    };
    std::vector<long> deletes;
    for (long t = 690; t > 0; t -= 37) {
        deletes.push_back(t);
        deletes.push_back(t - 1);
    }
    const std::vector<std::pair<const char*, std::vector<long>>> walks = {
        {"back from a jump", joined({{650}, range(649, 380), {100}, range(99, 0)})},
        {"on past a whole block", joined({{20}, range(21, 650), range(649, 600), {699, 700}})},
        {"a record and the one before", deletes},
        {"back and on around long values",
         joined({range(260, 250), range(251, 520), {515}, range(514, 505), range(506, 512)})},
    };
    for (const auto& [name, order] : walks) {
        SCOPED_TRACE(name);
        ExpectBlocksReadAsSingleRows(database, sql, CRecordset::snapshot, order);
    }
}

// Forward-only cursors: the SQLite driver's own and, through the client cache, one that steps
// rows as asked. Memos and long binaries do not fit a slot: such results are read one row at a
// time. A text longer than its column runs the statement again and goes on row by row from there.
TEST(RecordsetBlockFetchTest, ForwardOnlyCursorsHandOnWhatSingleRowsDo) {
    struct Case {
        const char* name;
        const char* connectSuffix;
        DWORD options;
        UINT openType;
    };
    const Case cases[] = {
        {"forward-only", "", 0, CRecordset::forwardOnly},
        {"client cache", ";StepAPI=1", CDatabase::useCursorLib, CRecordset::snapshot},
    };
    const std::string fitting =
        "SELECT id, flag, tiny, whole, real4, real8, stamp, bin, amount FROM k ORDER BY id";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDatabase database;
        ASSERT_TRUE(database.OpenEx((EveryKindConnect() + c.connectSuffix).c_str(), c.options));
        EXPECT_EQ(ExpectBlocksReadAsSingleRows(database, fitting, c.openType), 256u);
        EXPECT_EQ(ExpectBlocksReadAsSingleRows(database, "SELECT * FROM k ORDER BY id", c.openType),
                  1u);
        const std::string longerThanColumn = "SELECT id, short, small FROM k ORDER BY id";
        const Reading blocks = Read(database, longerThanColumn, 256, c.openType);
        EXPECT_EQ(blocks.rowsPerFetchAtOpen, 256u);
        EXPECT_EQ(blocks.rowsPerFetchAtEnd, 1u) << "the statement ran again";
        ExpectSameRows(blocks.rows, Read(database, longerThanColumn, 1, c.openType).rows);
    }
}

// A statement that is no SELECT may change something when it runs: a forward-only cursor takes
// no blocks for it, since it could not run it again.
TEST(RecordsetBlockFetchTest, AForwardOnlyStatementThatIsNoSelectIsReadOneRowAtATime) {
    CDatabase database;
    ASSERT_TRUE(database.OpenEx(EveryKindConnect().c_str()));
    const Reading reading = Read(database, "PRAGMA table_info(k)", 256, CRecordset::forwardOnly);
    EXPECT_EQ(reading.rowsPerFetchAtOpen, 1u);
    EXPECT_EQ(reading.rows.size(), 13u) << "a row for each column of the table";
}

// The Access files through the project's Access driver (row arrays, forward-only) and the MDB
// Tools driver (no row arrays: every value with SQLGetData), each reached by its module.
TEST(RecordsetBlockFetchTest, AccessDriversHandOnWhatSingleRowsDo) {
    IsolatedOdbc& odbc = IsolatedOdbc::Shared();
    const std::string nwind = odbc.CopyAccessFile("nwind.mdb");
    const std::string numbers = odbc.CopyAccessFile("fixedNumericTestV2003.mdb");
    const std::string kinds = odbc.CopyAccessFile("testV2003.mdb");
    struct Query {
        std::string file;
        const char* sql;
        bool fits;  // no memo, no OLE object
    };
    const Query queries[] = {
        {nwind, "SELECT * FROM Orders", true},      {nwind, "SELECT * FROM [Order Details]", true},
        {nwind, "SELECT * FROM Products", true},    {nwind, "SELECT * FROM Employees", false},
        {nwind, "SELECT * FROM Categories", false}, {numbers, "SELECT * FROM test", false},
        {kinds, "SELECT * FROM Table1", true},
    };
    const struct {
        const char* name;
        std::string module;
        bool takesRowArrays;
    } drivers[] = {
        {"Access driver", QUILLMAR_ACCESS_DRIVER_MODULE, true},
        {"MDB Tools driver", IsolatedOdbc::DriverPath("libmdbodbc.so"), false},
    };
    for (const auto& driver : drivers) {
        SCOPED_TRACE(driver.name);
        for (const Query& query : queries) {
            SCOPED_TRACE(query.sql);
            CDatabase database;
            ASSERT_TRUE(
                database.OpenEx(("DRIVER={" + driver.module + "};DBQ=" + query.file).c_str()));
            EXPECT_EQ(ExpectBlocksReadAsSingleRows(database, query.sql),
                      driver.takesRowArrays && query.fits ? 256u : 1u);
        }
    }
}

}  // namespace
