#include "bench/support/SqlScriptGenerator.h"

#include <random>
#include <vector>

namespace {

const std::vector<std::string> kTables = {"Orders",    "Customers", "Products", "Employees",
                                          "Suppliers", "Shippers",  "Invoices", "Categories"};
const std::vector<std::string> kColumns = {"OrderID",  "CustomerID", "CompanyName", "UnitPrice",
                                           "Quantity", "OrderDate",  "ShipCity",    "Discount",
                                           "LastName", "Region",     "ProductName"};
const std::vector<std::string> kWords = {"Berlin", "Lyon",    "Bergamo", "Graz",  "Portland",
                                         "Москва", "Sevilla", "Århus",   "Kraków"};

class Writer {
  public:
    explicit Writer(unsigned seed) : m_random(seed) {}
    std::string text;

    const std::string& Pick(const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(m_random)];
    }
    int Number(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }
    // A keyword in upper or lower case, as scripts mix them.
    std::string Word(const char* upper) {
        std::string word = upper;
        if (Number(0, 3) == 0) {
            for (char& c : word) {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return word;
    }
    void Line(const std::string& line) { text += line + "\r\n"; }

    void Statement() {
        std::string table = Pick(kTables);
        std::string column = Pick(kColumns);
        switch (Number(0, 9)) {
            case 0:
                Line("/* " + table + " by " + column + ", checked " +
                     std::to_string(Number(1, 28)) + "." + std::to_string(Number(1, 12)) + " */");
                [[fallthrough]];
            case 1:
            case 2:
            case 3:
                Line(Word("SELECT") + " t." + column + ", t." + Pick(kColumns) + ", " +
                     Word("COUNT") + "(*) " + Word("AS") + " Total");
                Line(Word("FROM") + " " + table + " " + Word("AS") + " t " + Word("INNER") + " " +
                     Word("JOIN") + " " + Pick(kTables) + " " + Word("AS") + " u " + Word("ON") +
                     " t.ID = u.ID");
                Line(Word("WHERE") + " t." + column + " = '" + Pick(kWords) + "' " + Word("AND") +
                     " t.Quantity > " + std::to_string(Number(1, 500)) + "  // the big ones");
                Line(Word("GROUP") + " " + Word("BY") + " t." + column + " " + Word("ORDER") + " " +
                     Word("BY") + " Total " + Word("DESC") + ";");
                break;
            case 4:
            case 5:
                Line(Word("INSERT") + " " + Word("INTO") + " " + table + " (" + column + ", " +
                     Pick(kColumns) + ") " + Word("VALUES") + " (\"" + Pick(kWords) + "\", " +
                     std::to_string(Number(1, 99999)) + ");");
                break;
            case 6:
                Line(Word("UPDATE") + " " + table + " " + Word("SET") + " " + column + " = " +
                     Word("UCASE") + "(" + column + ") " + Word("WHERE") + " Region " + Word("IS") +
                     " " + Word("NOT") + " " + Word("NULL") + ";");
                break;
            case 7:
                Line("// " + table + ": " + Pick(kWords) + " and " + Pick(kWords) + " only");
                Line(Word("DELETE") + " " + Word("FROM") + " " + table + " " + Word("WHERE") + " " +
                     column + " " + Word("LIKE") + " '" + Pick(kWords) + "*';");
                break;
            case 8:
                Line(Word("CREATE") + " " + Word("TABLE") + " " + table +
                     std::to_string(Number(1, 9)) + " (" + column + " " + Word("INT") + " " +
                     Word("PRIMARY") + " " + Word("KEY") + ", Note TEXT(50));");
                break;
            default:
                Line("");
                break;
        }
    }

  private:
    std::mt19937 m_random;
};

}  // namespace

std::string GenerateSqlScript(std::size_t bytes, unsigned seed) {
    Writer writer(seed);
    writer.text.reserve(bytes + 256);
    while (writer.text.size() < bytes) {
        writer.Statement();
    }
    return writer.text;
}
