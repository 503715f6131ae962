#include "db/SingleTableSelect.h"

#include <strings.h>
#include <cctype>
#include <cstddef>
#include <utility>

namespace {

struct Token {
    enum class Kind { word, quotedName, literal, number, symbol };
    Kind kind;
    std::string text;  // a quoted name without its quotes
};

bool IsWordByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) != 0 || c == '_' || c == '$' || byte >= 0x80;
}

// Splits the text into tokens; none when a quote or a comment is not closed, nor when a token
// other than a semicolon follows a semicolon (a script of several statements, which is no single
// SELECT: a big script is not split to its end).
std::optional<std::vector<Token>> Tokenize(const std::string& sql) {
    std::vector<Token> tokens;
    std::size_t at = 0;
    const std::size_t size = sql.size();
    while (at < size) {
        if (tokens.size() >= 2 && tokens[tokens.size() - 2].kind == Token::Kind::symbol &&
            tokens[tokens.size() - 2].text == ";" &&
            !(tokens.back().kind == Token::Kind::symbol && tokens.back().text == ";")) {
            return std::nullopt;
        }
        const char c = sql[at];
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            ++at;
        } else if (c == '-' && at + 1 < size && sql[at + 1] == '-') {
            at = sql.find('\n', at);
            at = at == std::string::npos ? size : at + 1;
        } else if (c == '/' && at + 1 < size && sql[at + 1] == '*') {
            const std::size_t end = sql.find("*/", at + 2);
            if (end == std::string::npos) {
                return std::nullopt;
            }
            at = end + 2;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            std::string text;
            std::size_t end = at + 1;
            for (;; ++end) {
                if (end >= size) {
                    return std::nullopt;
                }
                if (sql[end] == close) {
                    // A doubled closing quote stands for itself.
                    if (end + 1 < size && sql[end + 1] == close) {
                        text.push_back(close);
                        ++end;
                        continue;
                    }
                    break;
                }
                text.push_back(sql[end]);
            }
            tokens.push_back(
                {c == '\'' ? Token::Kind::literal : Token::Kind::quotedName, std::move(text)});
            at = end + 1;
        } else if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
            std::size_t end = at;
            while (end < size && (IsWordByte(sql[end]) || sql[end] == '.')) {
                ++end;
            }
            tokens.push_back({Token::Kind::number, sql.substr(at, end - at)});
            at = end;
        } else if (IsWordByte(c)) {
            std::size_t end = at;
            while (end < size && IsWordByte(sql[end])) {
                ++end;
            }
            tokens.push_back({Token::Kind::word, sql.substr(at, end - at)});
            at = end;
        } else {
            tokens.push_back({Token::Kind::symbol, std::string(1, c)});
            ++at;
        }
    }
    return tokens;
}

bool IsKeyword(const Token& token, const char* word) {
    return token.kind == Token::Kind::word && strcasecmp(token.text.c_str(), word) == 0;
}

bool IsSymbol(const Token& token, char symbol) {
    return token.kind == Token::Kind::symbol && token.text.size() == 1 && token.text[0] == symbol;
}

bool IsName(const Token& token) {
    return token.kind == Token::Kind::word || token.kind == Token::Kind::quotedName;
}

// Words after which a select item or the table may not stand as its alias.
bool IsClauseWord(const Token& token) {
    static const char* const kWords[] = {
        "FROM",    "WHERE",     "GROUP", "HAVING", "ORDER",  "LIMIT", "OFFSET", "UNION",
        "EXCEPT",  "INTERSECT", "JOIN",  "INNER",  "LEFT",   "RIGHT", "FULL",   "CROSS",
        "NATURAL", "OUTER",     "ON",    "USING",  "WINDOW", "AS"};
    for (const char* word : kWords) {
        if (IsKeyword(token, word)) {
            return true;
        }
    }
    return false;
}

SingleTableSelect::Item ParseItem(const std::vector<Token>& tokens, std::size_t from,
                                  std::size_t to) {
    using Kind = SingleTableSelect::ItemKind;
    const std::size_t count = to - from;
    const auto at = [&](std::size_t i) -> const Token& { return tokens[from + i]; };
    if (count == 1 && IsSymbol(at(0), '*')) {
        return {Kind::allColumns, {}};
    }
    if (count == 3 && IsName(at(0)) && IsSymbol(at(1), '.') && IsSymbol(at(2), '*')) {
        return {Kind::allColumns, {}};
    }
    // The column reference: a name, or a qualifier and a name.
    std::size_t length = 0;
    if (count >= 3 && IsName(at(0)) && IsSymbol(at(1), '.') && IsName(at(2))) {
        length = 3;
    } else if (count >= 1 && IsName(at(0))) {
        length = 1;
    }
    if (length == 0 || (at(0).kind == Token::Kind::word && IsClauseWord(at(0)))) {
        return {Kind::expression, {}};
    }
    const std::string column = at(length - 1).text;
    std::size_t rest = count - length;
    std::size_t next = length;
    if (rest >= 1 && IsKeyword(at(next), "AS")) {
        ++next;
        --rest;
        if (rest != 1) {
            return {Kind::expression, {}};
        }
    }
    if (rest == 0 || (rest == 1 && IsName(at(next)) &&
                      !(at(next).kind == Token::Kind::word && IsClauseWord(at(next))))) {
        return {Kind::column, column};
    }
    return {Kind::expression, {}};
}

}  // namespace

std::optional<SingleTableSelect> SingleTableSelect::Parse(const std::string& sql) {
    std::optional<std::vector<Token>> scanned = Tokenize(sql);
    if (!scanned) {
        return std::nullopt;
    }
    std::vector<Token> tokens = std::move(*scanned);
    // One statement: a closing semicolon is allowed, nothing after it.
    while (!tokens.empty() && IsSymbol(tokens.back(), ';')) {
        tokens.pop_back();
    }
    for (const Token& token : tokens) {
        if (IsSymbol(token, ';')) {
            return std::nullopt;
        }
    }
    std::size_t at = 0;
    if (tokens.empty() || !IsKeyword(tokens[at], "SELECT")) {
        return std::nullopt;
    }
    ++at;
    if (at < tokens.size() && IsKeyword(tokens[at], "ALL")) {
        ++at;
    }
    if (at < tokens.size() &&
        (IsKeyword(tokens[at], "DISTINCT") || IsKeyword(tokens[at], "DISTINCTROW"))) {
        return std::nullopt;
    }
    if (at + 1 < tokens.size() && IsKeyword(tokens[at], "TOP") &&
        tokens[at + 1].kind == Token::Kind::number) {
        at += 2;
    }
    SingleTableSelect shape;
    // The select list, split at the commas outside parentheses, up to FROM.
    int depth = 0;
    std::size_t itemStart = at;
    for (;; ++at) {
        if (at >= tokens.size()) {
            return std::nullopt;
        }
        const Token& token = tokens[at];
        if (IsSymbol(token, '(')) {
            ++depth;
        } else if (IsSymbol(token, ')')) {
            --depth;
        } else if (depth == 0 && (IsSymbol(token, ',') || IsKeyword(token, "FROM"))) {
            if (at == itemStart) {
                return std::nullopt;
            }
            shape.items.push_back(ParseItem(tokens, itemStart, at));
            itemStart = at + 1;
            if (IsKeyword(token, "FROM")) {
                break;
            }
        }
    }
    ++at;
    // The table: a name, or a schema and a name, with an optional alias.
    if (at >= tokens.size() || !IsName(tokens[at]) ||
        (tokens[at].kind == Token::Kind::word && IsClauseWord(tokens[at]))) {
        return std::nullopt;
    }
    shape.table = tokens[at].text;
    ++at;
    if (at + 1 < tokens.size() && IsSymbol(tokens[at], '.') && IsName(tokens[at + 1])) {
        shape.table = tokens[at + 1].text;
        at += 2;
    }
    if (at < tokens.size() && IsKeyword(tokens[at], "AS")) {
        ++at;
        if (at >= tokens.size() || !IsName(tokens[at])) {
            return std::nullopt;
        }
        ++at;
    } else if (at < tokens.size() && IsName(tokens[at]) &&
               !(tokens[at].kind == Token::Kind::word &&
                 (IsClauseWord(tokens[at]) || IsKeyword(tokens[at], "WHERE")))) {
        ++at;
    }
    // What follows may filter, order and limit the rows, and nothing else.
    if (at < tokens.size() && !IsKeyword(tokens[at], "WHERE") && !IsKeyword(tokens[at], "ORDER") &&
        !IsKeyword(tokens[at], "LIMIT")) {
        return std::nullopt;
    }
    depth = 0;
    for (; at < tokens.size(); ++at) {
        const Token& token = tokens[at];
        if (IsSymbol(token, '(')) {
            ++depth;
        } else if (IsSymbol(token, ')')) {
            --depth;
        } else if (depth == 0 && (IsKeyword(token, "GROUP") || IsKeyword(token, "HAVING") ||
                                  IsKeyword(token, "UNION") || IsKeyword(token, "EXCEPT") ||
                                  IsKeyword(token, "INTERSECT") || IsKeyword(token, "WINDOW") ||
                                  IsKeyword(token, "JOIN"))) {
            return std::nullopt;
        }
    }
    return shape;
}
