#include <gtest/gtest.h>

#include <cmath>

#include "SqlCase.h"

namespace quillmar::driver {
namespace {

using I = std::int64_t;
using T = std::string;

class AggregateFunctionsTest : public ::testing::Test {
  protected:
    AggregateFunctionsTest() {
        m_connection.Execute(
            "CREATE TABLE money(v REAL);"
            "INSERT INTO money VALUES (0.1), (0.2), (NULL), (0.3);"
            "CREATE TABLE spread(g, v);"
            "INSERT INTO spread VALUES ('a', 2), ('a', 4), ('a', 4), ('a', 4), ('a', 5), ('a', 5),"
            " ('a', 7), ('a', 9), ('b', 3), ('c', NULL);"
            "CREATE TABLE ordered(v);"
            "INSERT INTO ordered VALUES (NULL), ('x'), (3), (1.5), ('last');");
    }
    double Real(const std::string& query) const {
        const std::vector<SqlValue> values = m_connection.Column(query);
        EXPECT_EQ(values.size(), 1u) << query;
        EXPECT_TRUE(!values.empty() && std::holds_alternative<double>(values[0]))
            << query << ": " << (values.empty() ? "no row" : Describe(values[0]));
        return values.empty() || !std::holds_alternative<double>(values[0])
                   ? NAN
                   : std::get<double>(values[0]);
    }

    SqlConnection m_connection;
};

TEST_F(AggregateFunctionsTest, CurrencySumHasNoBinaryRounding) {
    // In doubles 0.1 + 0.2 + 0.3 is 0.6000000000000001.
    EXPECT_EQ(Real("SELECT acc_sum_currency(v) FROM money"), 0.6);
    EXPECT_NE(Real("SELECT sum(v) FROM money"), 0.6);
    m_connection.Execute(
        "CREATE TABLE cents(v REAL);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)"
        " INSERT INTO cents SELECT 0.01 FROM n;");
    EXPECT_EQ(Real("SELECT acc_sum_currency(v) FROM cents"), 1000.0);
    EXPECT_EQ(Real("SELECT acc_sum_currency(v) FROM (SELECT 5 AS v UNION ALL SELECT 2.5)"), 7.5);
    // Past the range of 64-bit units the sum still holds.
    EXPECT_EQ(Real("SELECT acc_sum_currency(v) FROM (SELECT 900000000000000 AS v"
                   " UNION ALL SELECT 900000000000000.5)"),
              1800000000000000.5);
    ExpectCases(
        m_connection,
        {
            {"(SELECT acc_sum_currency(v) FROM money WHERE v IS NULL)", SqlNull{}},
            {"(SELECT acc_sum_currency(v) FROM (SELECT 'x' AS v))", SqlError{"Data type mismatch"}},
        });
}

TEST_F(AggregateFunctionsTest, FirstAndLastInRowOrder) {
    ExpectCases(m_connection,
                {
                    {"(SELECT acc_first(v) FROM ordered)", SqlNull{}},
                    {"(SELECT acc_last(v) FROM ordered)", T("last")},
                    {"(SELECT acc_first(v) FROM ordered WHERE v IS NOT NULL)", T("x")},
                    {"(SELECT acc_first(v) FROM ordered WHERE typeof(v) <> 'text')", SqlNull{}},
                    {"(SELECT acc_last(v) FROM ordered WHERE typeof(v) = 'real')", 1.5},
                    {"(SELECT acc_first(v) FROM ordered WHERE 0)", SqlNull{}},
                    {"(SELECT group_concat(f, ',') FROM (SELECT acc_first(v) AS f FROM spread"
                     " GROUP BY g ORDER BY g))",
                     T("2,3")},
                    {"(SELECT group_concat(f, ',') FROM (SELECT acc_last(v) AS f FROM spread"
                     " GROUP BY g ORDER BY g))",
                     T("9,3")},
                });
}

TEST_F(AggregateFunctionsTest, SampleAndPopulationSpread) {
    // 2 4 4 4 5 5 7 9: mean 5, squares 32.
    EXPECT_DOUBLE_EQ(Real("SELECT acc_varp(v) FROM spread WHERE g = 'a'"), 4.0);
    EXPECT_DOUBLE_EQ(Real("SELECT acc_stdevp(v) FROM spread WHERE g = 'a'"), 2.0);
    EXPECT_DOUBLE_EQ(Real("SELECT acc_var(v) FROM spread WHERE g = 'a'"), 32.0 / 7.0);
    EXPECT_DOUBLE_EQ(Real("SELECT acc_stdev(v) FROM spread WHERE g = 'a'"), std::sqrt(32.0 / 7));
    // Far from zero the spread stays exact.
    EXPECT_DOUBLE_EQ(Real("SELECT acc_var(v + 1e9) FROM spread WHERE g = 'a'"), 32.0 / 7.0);
    ExpectCases(
        m_connection,
        {
            {"(SELECT acc_var(v) FROM spread WHERE g = 'b')", SqlNull{}},
            {"(SELECT acc_stdev(v) FROM spread WHERE g = 'b')", SqlNull{}},
            {"(SELECT acc_varp(v) FROM spread WHERE g = 'b')", 0.0},
            {"(SELECT acc_stdevp(v) FROM spread WHERE g = 'c')", SqlNull{}},
            {"(SELECT acc_stdev(v) FROM (SELECT '1' AS v UNION ALL SELECT '3'))", std::sqrt(2.0)},
            {"(SELECT acc_stdev(v) FROM (SELECT 'a' AS v))",
             SqlError{"Data type mismatch in StDev"}},
        });
}

}  // namespace
}  // namespace quillmar::driver
