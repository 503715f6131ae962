#include "editor/SqlNames.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

namespace SqlNames {

namespace {

// The reserved words of Access SQL (Jet and ACE) in upper case, and LIMIT and EXCEPT, which the
// Linux drivers reserve.
constexpr std::string_view kReservedWords[] = {
    "ADD",
    "ALL",
    "ALPHANUMERIC",
    "ALTER",
    "AND",
    "ANY",
    "APPLICATION",
    "AS",
    "ASC",
    "ASSISTANT",
    "AUTOINCREMENT",
    "AVG",
    "BETWEEN",
    "BINARY",
    "BIT",
    "BOOLEAN",
    "BY",
    "BYTE",
    "CHAR",
    "CHARACTER",
    "COLUMN",
    "COMPACTDATABASE",
    "CONSTRAINT",
    "CONTAINER",
    "COUNT",
    "COUNTER",
    "CREATE",
    "CREATEDATABASE",
    "CREATEFIELD",
    "CREATEGROUP",
    "CREATEINDEX",
    "CREATEOBJECT",
    "CREATEPROPERTY",
    "CREATERELATION",
    "CREATETABLEDEF",
    "CREATEUSER",
    "CREATEWORKSPACE",
    "CURRENCY",
    "CURRENTUSER",
    "DATABASE",
    "DATE",
    "DATETIME",
    "DELETE",
    "DESC",
    "DESCRIPTION",
    "DISALLOW",
    "DISTINCT",
    "DISTINCTROW",
    "DOCUMENT",
    "DOUBLE",
    "DROP",
    "ECHO",
    "ELSE",
    "END",
    "EQV",
    "ERROR",
    "EXISTS",
    "EXIT",
    "FALSE",
    "FIELD",
    "FIELDS",
    "FILLCACHE",
    "FLOAT",
    "FLOAT4",
    "FLOAT8",
    "FOREIGN",
    "FORM",
    "FORMS",
    "FROM",
    "FULL",
    "FUNCTION",
    "GENERAL",
    "GETOBJECT",
    "GETOPTION",
    "GOTOPAGE",
    "GROUP",
    "GUID",
    "HAVING",
    "IDLE",
    "IEEEDOUBLE",
    "IEEESINGLE",
    "IF",
    "IGNORE",
    "IMP",
    "IN",
    "INDEX",
    "INDEXES",
    "INNER",
    "INSERT",
    "INSERTTEXT",
    "INT",
    "INTEGER",
    "INTEGER1",
    "INTEGER2",
    "INTEGER4",
    "INTO",
    "IS",
    "JOIN",
    "KEY",
    "LASTMODIFIED",
    "LEFT",
    "LEVEL",
    "LIKE",
    "LOGICAL",
    "LOGICAL1",
    "LONG",
    "LONGBINARY",
    "LONGTEXT",
    "MACRO",
    "MATCH",
    "MAX",
    "MEMO",
    "MIN",
    "MOD",
    "MODULE",
    "MONEY",
    "MOVE",
    "NAME",
    "NEWPASSWORD",
    "NO",
    "NOT",
    "NOTE",
    "NULL",
    "NUMBER",
    "NUMERIC",
    "OBJECT",
    "OFF",
    "OLEOBJECT",
    "ON",
    "OPENRECORDSET",
    "OPTION",
    "OR",
    "ORDER",
    "ORIENTATION",
    "OUTER",
    "OWNERACCESS",
    "PARAMETER",
    "PARAMETERS",
    "PARTIAL",
    "PERCENT",
    "PIVOT",
    "PRIMARY",
    "PROCEDURE",
    "PROPERTY",
    "QUERIES",
    "QUERY",
    "QUIT",
    "REAL",
    "RECALC",
    "RECORDSET",
    "REFERENCES",
    "REFRESH",
    "REFRESHLINK",
    "REGISTERDATABASE",
    "RELATION",
    "REPAINT",
    "REPAIRDATABASE",
    "REPORT",
    "REPORTS",
    "REQUERY",
    "RIGHT",
    "SCREEN",
    "SECTION",
    "SELECT",
    "SET",
    "SETFOCUS",
    "SETOPTION",
    "SHORT",
    "SINGLE",
    "SMALLINT",
    "SOME",
    "SQL",
    "STDEV",
    "STDEVP",
    "STRING",
    "SUM",
    "TABLE",
    "TABLEDEF",
    "TABLEDEFS",
    "TABLEID",
    "TEXT",
    "TIME",
    "TIMESTAMP",
    "TOP",
    "TRANSFORM",
    "TRUE",
    "TYPE",
    "UNION",
    "UNIQUE",
    "UPDATE",
    "USER",
    "VALUE",
    "VALUES",
    "VAR",
    "VARBINARY",
    "VARCHAR",
    "VARP",
    "VERSION",
    "WHERE",
    "WITH",
    "WORKSPACE",
    "XOR",
    "YEAR",
    "YES",
    "YESNO",
    "LIMIT",
    "EXCEPT",
};

bool IsWordByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c >= 0x80;
}

// The statement's words, bracketed and quoted names (kept with their marks) and punctuation;
// texts in apostrophes are left out.
std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == '\'') {
            std::size_t end = text.find('\'', i + 1);
            i = end == std::string::npos ? text.size() : end + 1;
        } else if (c == '[' || c == '`' || c == '"') {
            const char close = c == '[' ? ']' : static_cast<char>(c);
            std::size_t end = text.find(close, i + 1);
            end = end == std::string::npos ? text.size() : end + 1;
            tokens.push_back(text.substr(i, end - i));
            i = end;
        } else if (IsWordByte(c)) {
            std::size_t end = i;
            while (end < text.size() && IsWordByte(static_cast<unsigned char>(text[end]))) {
                ++end;
            }
            tokens.push_back(text.substr(i, end - i));
            i = end;
        } else {
            tokens.emplace_back(1, static_cast<char>(c));
            ++i;
        }
    }
    return tokens;
}

bool IsName(const std::string& token) {
    return !token.empty() && (token[0] == '[' || token[0] == '`' || token[0] == '"' ||
                              IsWordByte(static_cast<unsigned char>(token[0])));
}

}  // namespace

std::string Upper(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return name;
}

bool IsPlainIdentifier(const std::string& name) {
    auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    return !name.empty() && isLetter(name.front()) &&
           std::all_of(name.begin(), name.end(),
                       [&](char c) { return isLetter(c) || isDigit(c) || c == '_'; });
}

bool IsAccessReservedWord(const std::string& name) {
    const std::string upper = Upper(name);
    return std::find(std::begin(kReservedWords), std::end(kReservedWords), upper) !=
           std::end(kReservedWords);
}

std::string TableReference(const std::string& name, const std::string& quote) {
    if (name.empty() || (IsPlainIdentifier(name) && !IsAccessReservedWord(name))) {
        return name;
    }
    if (name.find(']') == std::string::npos || quote.empty() || quote == " ") {
        std::string bracketed;
        bracketed.reserve(name.size() + 2);
        bracketed.push_back('[');
        bracketed.append(name);
        bracketed.push_back(']');
        return bracketed;
    }
    std::string quoted = quote;
    for (std::size_t at = 0; at < name.size();) {
        if (name.compare(at, quote.size(), quote) == 0) {
            quoted.append(quote).append(quote);
            at += quote.size();
        } else {
            quoted.push_back(name[at]);
            ++at;
        }
    }
    quoted.append(quote);
    return quoted;
}

std::string Unquoted(const std::string& reference) {
    if (reference.size() >= 2) {
        const char open = reference.front();
        const char close = reference.back();
        if ((open == '[' && close == ']') || ((open == '`' || open == '"') && close == open)) {
            std::string inner = reference.substr(1, reference.size() - 2);
            if (open != '[') {
                // A quote character doubled inside stands for one.
                const std::string doubled(2, open);
                for (std::size_t at = inner.find(doubled); at != std::string::npos;
                     at = inner.find(doubled, at + 1)) {
                    inner.erase(at, 1);
                }
            }
            return inner;
        }
    }
    return reference;
}

std::map<std::string, std::string> Aliases(const std::string& text) {
    std::map<std::string, std::string> aliases;
    const std::vector<std::string> tokens = Tokens(text);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string keyword = Upper(tokens[i]);
        if (keyword != "FROM" && keyword != "JOIN") {
            continue;
        }
        // FROM takes a list of tables, JOIN one.
        for (std::size_t at = i + 1; at < tokens.size() && IsName(tokens[at]);) {
            const std::string& table = tokens[at];
            std::size_t next = at + 1;
            if (next < tokens.size() && Upper(tokens[next]) == "AS") {
                ++next;
            }
            if (next < tokens.size() && IsName(tokens[next]) &&
                (tokens[next][0] == '[' || !IsAccessReservedWord(tokens[next]))) {
                aliases[Upper(Unquoted(tokens[next]))] = table;
                ++next;
            }
            if (keyword != "FROM" || next >= tokens.size() || tokens[next] != ",") {
                break;
            }
            at = next + 1;
        }
    }
    return aliases;
}

}  // namespace SqlNames
