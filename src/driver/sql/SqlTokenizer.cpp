#include "driver/sql/SqlTokenizer.h"

#include <cstdint>
#include <string>

#include "driver/sql/SqlErrors.h"

namespace quillmar::driver {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Letters, digits, '_' and every byte of a non-ASCII UTF-8 character continue a plain name.
bool IsNameChar(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_' ||
           byte >= 0x80;
}

// The value of a digit in base 16 or 8, or -1.
int DigitValue(char c, int base) {
    int value = -1;
    if (IsDigit(c)) {
        value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    return value < base ? value : -1;
}

int RadixBase(char marker) {
    return marker == 'h' || marker == 'H' ? 16 : marker == 'o' || marker == 'O' ? 8 : 0;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

}  // namespace

std::vector<SqlToken> SqlTokenizer::Tokenize() {
    std::vector<SqlToken> tokens;
    for (;;) {
        SkipSpaceAndComments();
        if (m_pos >= m_sql.size()) {
            tokens.push_back(SqlToken{SqlTokenKind::End, {}, m_sql.size()});
            return tokens;
        }
        const char c = m_sql[m_pos];
        if (c == '[') {
            tokens.push_back(ReadDelimitedName(']'));
        } else if (c == '`') {
            tokens.push_back(ReadDelimitedName('`'));
        } else if (c == '\'' || c == '"') {
            tokens.push_back(ReadText(c));
        } else if (c == '#') {
            tokens.push_back(ReadDate());
        } else if (AtRadixNumber()) {
            tokens.push_back(ReadRadixNumber());
        } else if (IsDigit(c) || (c == '.' && m_pos + 1 < m_sql.size() &&
                                  IsDigit(m_sql[m_pos + 1]) && !FollowsName(tokens))) {
            tokens.push_back(ReadNumber());
        } else if (IsNameChar(c)) {
            tokens.push_back(ReadName());
        } else {
            tokens.push_back(ReadOperator());
        }
        m_lastTokenEnd = m_pos;
    }
}

// A dot right after a name or closing parenthesis qualifies it (t.5 is field "5" of t); elsewhere
// a dot before digits starts a number (.5).
bool SqlTokenizer::FollowsName(const std::vector<SqlToken>& tokens) const {
    if (tokens.empty() || m_pos != m_lastTokenEnd) {
        return false;
    }
    const SqlToken& previous = tokens.back();
    return previous.kind == SqlTokenKind::Name || previous.kind == SqlTokenKind::QuotedName ||
           (previous.kind == SqlTokenKind::Operator && previous.text == ")");
}

void SqlTokenizer::SkipSpaceAndComments() {
    while (m_pos < m_sql.size()) {
        if (IsSpace(m_sql[m_pos])) {
            ++m_pos;
        } else if (m_sql.substr(m_pos, 2) == "--") {
            const std::size_t end = m_sql.find('\n', m_pos);
            m_pos = end == std::string_view::npos ? m_sql.size() : end + 1;
        } else if (m_sql.substr(m_pos, 2) == "/*") {
            const std::size_t end = m_sql.find("*/", m_pos + 2);
            if (end == std::string_view::npos) {
                FailUnterminated(m_pos, "comment");
            }
            m_pos = end + 2;
        } else {
            return;
        }
    }
}

SqlToken SqlTokenizer::ReadName() {
    const std::size_t start = m_pos;
    while (m_pos < m_sql.size() && IsNameChar(m_sql[m_pos])) {
        ++m_pos;
    }
    return SqlToken{SqlTokenKind::Name, std::string(m_sql.substr(start, m_pos - start)), start};
}

SqlToken SqlTokenizer::ReadDelimitedName(char close) {
    const std::size_t start = m_pos;
    const std::size_t end = m_sql.find(close, start + 1);
    if (end == std::string_view::npos) {
        FailUnterminated(start, close == ']' ? "bracketed name" : "quoted name");
    }
    m_pos = end + 1;
    return SqlToken{SqlTokenKind::QuotedName, std::string(m_sql.substr(start + 1, end - start - 1)),
                    start};
}

SqlToken SqlTokenizer::ReadText(char quote) {
    const std::size_t start = m_pos;
    std::string text;
    ++m_pos;
    for (;;) {
        const std::size_t end = m_sql.find(quote, m_pos);
        if (end == std::string_view::npos) {
            FailUnterminated(start, "text");
        }
        text.append(m_sql.substr(m_pos, end - m_pos));
        m_pos = end + 1;
        if (m_pos < m_sql.size() && m_sql[m_pos] == quote) {
            text.push_back(quote);
            ++m_pos;
        } else {
            return SqlToken{SqlTokenKind::Text, std::move(text), start};
        }
    }
}

SqlToken SqlTokenizer::ReadDate() {
    const std::size_t start = m_pos;
    const std::size_t end = m_sql.find('#', start + 1);
    if (end == std::string_view::npos) {
        FailUnterminated(start, "date");
    }
    m_pos = end + 1;
    std::string_view inner = m_sql.substr(start + 1, end - start - 1);
    while (!inner.empty() && IsSpace(inner.front())) {
        inner.remove_prefix(1);
    }
    while (!inner.empty() && IsSpace(inner.back())) {
        inner.remove_suffix(1);
    }
    return SqlToken{SqlTokenKind::Date, std::string(inner), start};
}

SqlToken SqlTokenizer::ReadNumber() {
    const std::size_t start = m_pos;
    while (m_pos < m_sql.size() && IsDigit(m_sql[m_pos])) {
        ++m_pos;
    }
    if (m_pos < m_sql.size() && m_sql[m_pos] == '.') {
        ++m_pos;
        while (m_pos < m_sql.size() && IsDigit(m_sql[m_pos])) {
            ++m_pos;
        }
    }
    if (m_pos < m_sql.size() && (m_sql[m_pos] == 'e' || m_sql[m_pos] == 'E')) {
        std::size_t exponent = m_pos + 1;
        if (exponent < m_sql.size() && (m_sql[exponent] == '+' || m_sql[exponent] == '-')) {
            ++exponent;
        }
        if (exponent < m_sql.size() && IsDigit(m_sql[exponent])) {
            m_pos = exponent;
            while (m_pos < m_sql.size() && IsDigit(m_sql[m_pos])) {
                ++m_pos;
            }
        }
    }
    if (m_pos < m_sql.size() && IsNameChar(m_sql[m_pos])) {
        ThrowSyntaxError(m_sql, start);
    }
    return SqlToken{SqlTokenKind::Number, std::string(m_sql.substr(start, m_pos - start)), start};
}

bool SqlTokenizer::AtRadixNumber() const {
    if (m_pos + 2 >= m_sql.size() || m_sql[m_pos] != '&') {
        return false;
    }
    const int base = RadixBase(m_sql[m_pos + 1]);
    return base != 0 && DigitValue(m_sql[m_pos + 2], base) >= 0;
}

// As in VBA, a value that four hexadecimal digits hold is an Integer and one that eight hold a
// Long, each read as two's complement: &HFFFF is -1, &H8000 is -32768, &H10000 is 65536.
SqlToken SqlTokenizer::ReadRadixNumber() {
    const std::size_t start = m_pos;
    const int base = RadixBase(m_sql[m_pos + 1]);
    m_pos += 2;
    std::uint64_t value = 0;
    int digit = 0;
    while (m_pos < m_sql.size() && (digit = DigitValue(m_sql[m_pos], base)) >= 0) {
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (value > 0xffffffffu) {
            ThrowSyntaxError("Overflow in the number " +
                             std::string(m_sql.substr(start, m_pos + 1 - start)));
        }
        ++m_pos;
    }
    if (m_pos < m_sql.size() && IsNameChar(m_sql[m_pos])) {
        ThrowSyntaxError(m_sql, start);
    }
    const std::int64_t signedValue =
        value <= 0xffffu ? static_cast<std::int16_t>(static_cast<std::uint16_t>(value))
                         : static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return SqlToken{SqlTokenKind::Number, std::to_string(signedValue), start};
}

SqlToken SqlTokenizer::ReadOperator() {
    const std::size_t start = m_pos;
    const std::string_view two = m_sql.substr(m_pos, 2);
    if (two == "<>" || two == "<=" || two == ">=") {
        m_pos += 2;
        return SqlToken{SqlTokenKind::Operator, std::string(two), start};
    }
    static constexpr std::string_view kSingles = "=<>+-*/\\^&(),.;!?";
    if (kSingles.find(m_sql[m_pos]) == std::string_view::npos) {
        ThrowSyntaxError(m_sql, start);
    }
    ++m_pos;
    return SqlToken{SqlTokenKind::Operator, std::string(1, m_sql[start]), start};
}

void SqlTokenizer::FailUnterminated(std::size_t start, std::string_view what) const {
    ThrowUnterminated(m_sql, start, what);
}

}  // namespace quillmar::driver
