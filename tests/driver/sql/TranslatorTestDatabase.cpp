#include "TranslatorTestDatabase.h"

#include <sqlite3.h>

#include <strings.h>
#include <algorithm>
#include <stdexcept>

#include "driver/functions/AccessFunctions.h"

namespace quillmar::driver {

namespace {

ColumnType Kind(AccessType type, std::int32_t size = 0) {
    ColumnType result;
    result.type = type;
    result.size = size;
    return result;
}

constexpr const char* kTables = R"sql(
CREATE TABLE "Customers" ("CustomerID" TEXT COLLATE ACCESSTEXT, "CompanyName" TEXT COLLATE ACCESSTEXT,
    "Country" TEXT COLLATE ACCESSTEXT);
INSERT INTO "Customers" VALUES ('ALFKI', 'Alfreds Futterkiste', 'Germany'),
    ('BLAUS', 'blauer See', 'Germany'), ('BONAP', 'Bon app''', 'France'),
    ('ZEPHY', 'Zephyr Ltd', NULL);
CREATE TABLE "Orders" ("OrderID" INTEGER, "CustomerID" TEXT COLLATE ACCESSTEXT, "OrderDate" REAL,
    "Freight" REAL, "ShipRegion" TEXT COLLATE ACCESSTEXT, "Shipped" INTEGER);
INSERT INTO "Orders" VALUES (1, 'ALFKI', 35250.0, 32.38, NULL, -1),
    (2, 'BONAP', 35424.0, 140.51, 'RJ', 0), (3, 'alfki', 35490.0, 0.75, 'sp', -1),
    (4, 'BLAUS', 35810.5, 500.0, 'SP', 0), (5, 'BONAP', 35921.0, 140.51, NULL, -1);
CREATE TABLE "Order Details" ("OrderID" INTEGER, "ProductID" INTEGER, "UnitPrice" REAL,
    "Quantity" INTEGER, "Discount" REAL);
INSERT INTO "Order Details" VALUES (1, 11, 14.0, 12, 0.0), (1, 42, 9.8, 10, 0.0),
    (2, 11, 14.0, 5, 0.15), (3, 72, 34.8, 5, 0.0), (4, 42, 9.8, 40, 0.25);
CREATE TABLE "Products" ("ProductID" INTEGER, "ProductName" TEXT COLLATE ACCESSTEXT,
    "UnitPrice" REAL, "Discontinued" INTEGER);
INSERT INTO "Products" VALUES (11, 'Queso Cabrales', 21.0, 0), (42, 'Singaporean Hokkien', 14.0, -1),
    (72, 'Mozzarella di Giovanni', 34.8, 0), (99, 'alice mutton', 39.0, -1);
CREATE TABLE "Straße ""Ä"" Select" ("Größe" INTEGER, "Order" TEXT COLLATE ACCESSTEXT);
INSERT INTO "Straße ""Ä"" Select" VALUES (2, 'ÖL'), (1, 'Äpfel'), (3, 'Birne');
CREATE VIEW "Big Orders" AS SELECT "OrderID", "Freight" FROM "Orders" WHERE "Freight" > 100;
)sql";

}  // namespace

void TranslatorTestDatabase::Closer::operator()(sqlite3* db) const {
    sqlite3_close(db);
}

TranslatorTestDatabase::TranslatorTestDatabase() {
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open an in-memory SQLite database");
    }
    m_db.reset(db);
    RegisterAccessFunctions(db);
    Execute(kTables);

    const auto text = [](std::int32_t size) { return Kind(AccessType::Text, size); };
    ColumnType autoNumber = Kind(AccessType::Long);
    autoNumber.autoNumber = true;
    m_objects = {
        {"Customers",
         false,
         {{"CustomerID", text(5)}, {"CompanyName", text(40)}, {"Country", text(15)}}},
        {"Orders",
         false,
         {{"OrderID", autoNumber},
          {"CustomerID", text(5)},
          {"OrderDate", Kind(AccessType::DateTime)},
          {"Freight", Kind(AccessType::Currency)},
          {"ShipRegion", text(15)},
          {"Shipped", Kind(AccessType::Boolean)}}},
        {"Order Details",
         false,
         {{"OrderID", Kind(AccessType::Long)},
          {"ProductID", Kind(AccessType::Long)},
          {"UnitPrice", Kind(AccessType::Currency)},
          {"Quantity", Kind(AccessType::Integer)},
          {"Discount", Kind(AccessType::Single)}}},
        {"Products",
         false,
         {{"ProductID", Kind(AccessType::Long)},
          {"ProductName", text(40)},
          {"UnitPrice", Kind(AccessType::Currency)},
          {"Discontinued", Kind(AccessType::Boolean)}}},
        {"Straße \"Ä\" Select", false, {{"Größe", Kind(AccessType::Long)}, {"Order", text(10)}}},
        {"Big Orders",
         true,
         {{"OrderID", Kind(AccessType::Long)}, {"Freight", Kind(AccessType::Currency)}}},
    };
}

TranslatorTestDatabase::~TranslatorTestDatabase() = default;

const SchemaObject* TranslatorTestDatabase::Find(std::string_view name) const {
    // Case-insensitive for ASCII letters, as the tests' names need.
    const auto found = std::find_if(m_objects.begin(), m_objects.end(), [&](const auto& object) {
        return object.name.size() == name.size() &&
               strncasecmp(object.name.data(), name.data(), name.size()) == 0;
    });
    return found == m_objects.end() ? nullptr : &*found;
}

void TranslatorTestDatabase::Execute(const std::string& sql) const {
    char* error = nullptr;
    if (sqlite3_exec(m_db.get(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

std::vector<std::string> TranslatorTestDatabase::Rows(const std::string& sql,
                                                      std::vector<std::string>* names,
                                                      const std::vector<double>& parameters) const {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(m_db.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(m_db.get()) + std::string(" in: ") + sql);
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    if (sqlite3_bind_parameter_count(raw) != static_cast<int>(parameters.size())) {
        throw std::runtime_error("the statement has another number of parameters: " + sql);
    }
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        sqlite3_bind_double(raw, static_cast<int>(i + 1), parameters[i]);
    }
    const int columns = sqlite3_column_count(raw);
    if (names) {
        names->clear();
        for (int c = 0; c < columns; ++c) {
            names->push_back(sqlite3_column_name(raw, c));
        }
    }
    std::vector<std::string> rows;
    int step = 0;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < columns; ++c) {
            if (c > 0) {
                row += '|';
            }
            const unsigned char* value = sqlite3_column_text(raw, c);
            row += value ? reinterpret_cast<const char*>(value) : "NULL";
        }
        rows.push_back(std::move(row));
    }
    if (step != SQLITE_DONE) {
        throw std::runtime_error(sqlite3_errmsg(m_db.get()) + std::string(" in: ") + sql);
    }
    return rows;
}

}  // namespace quillmar::driver
