#pragma once

#include <string_view>
#include <vector>

#include "driver/sql/SqlToken.h"

namespace quillmar::driver {

// Splits an Access SQL statement into tokens, skipping white space and comments. The last token
// is always End. A hexadecimal (&H1F) or octal (&O17) number becomes a Number token of its value
// in decimal. Throws DriverError 42000 for an unterminated quote, bracket or date.
class SqlTokenizer {
  public:
    explicit SqlTokenizer(std::string_view sql) : m_sql(sql) {}
    std::vector<SqlToken> Tokenize();

  private:
    bool FollowsName(const std::vector<SqlToken>& tokens) const;
    void SkipSpaceAndComments();
    SqlToken ReadName();
    SqlToken ReadDelimitedName(char close);
    SqlToken ReadText(char quote);
    SqlToken ReadDate();
    SqlToken ReadNumber();
    bool AtRadixNumber() const;
    SqlToken ReadRadixNumber();
    SqlToken ReadOperator();
    [[noreturn]] void FailUnterminated(std::size_t start, std::string_view what) const;

    std::string_view m_sql;
    std::size_t m_pos = 0;
    std::size_t m_lastTokenEnd = 0;
};

}  // namespace quillmar::driver
