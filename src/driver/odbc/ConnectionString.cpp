#include "driver/odbc/ConnectionString.h"

#include <strings.h>

#include "driver/DriverError.h"

namespace quillmar::driver {

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

bool SameKeyword(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

ConnectionString ConnectionString::Parse(std::string_view text) {
    ConnectionString result;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t equals = text.find('=', at);
        const std::size_t semicolon = text.find(';', at);
        if (equals == std::string_view::npos ||
            (semicolon != std::string_view::npos && semicolon < equals)) {
            // A part without "=" carries no attribute.
            if (semicolon == std::string_view::npos) {
                break;
            }
            at = semicolon + 1;
            continue;
        }
        const std::string keyword(Trim(text.substr(at, equals - at)));
        std::size_t valueStart = equals + 1;
        while (valueStart < text.size() && (text[valueStart] == ' ' || text[valueStart] == '\t')) {
            ++valueStart;
        }
        std::string value;
        if (valueStart < text.size() && text[valueStart] == '{') {
            std::size_t i = valueStart + 1;
            bool closed = false;
            for (; i < text.size(); ++i) {
                if (text[i] == '}') {
                    if (i + 1 < text.size() && text[i + 1] == '}') {
                        value.push_back('}');
                        ++i;
                        continue;
                    }
                    closed = true;
                    break;
                }
                value.push_back(text[i]);
            }
            if (!closed) {
                throw DriverError(
                    "08001",
                    "The connection string has a '{' without its '}' after \"" + keyword + "=\"");
            }
            const std::size_t next = text.find(';', i + 1);
            at = next == std::string_view::npos ? text.size() : next + 1;
        } else {
            const std::size_t end = text.find(';', valueStart);
            value = std::string(
                Trim(text.substr(valueStart, end == std::string_view::npos ? std::string_view::npos
                                                                           : end - valueStart)));
            at = end == std::string_view::npos ? text.size() : end + 1;
        }
        if (!keyword.empty()) {
            result.Add(keyword, std::move(value));
        }
    }
    return result;
}

std::optional<std::string> ConnectionString::Find(std::string_view keyword) const {
    for (const auto& [key, value] : m_pairs) {
        if (SameKeyword(key, keyword)) {
            return value;
        }
    }
    return std::nullopt;
}

void ConnectionString::Add(std::string keyword, std::string value) {
    if (!Find(keyword)) {
        m_pairs.emplace_back(std::move(keyword), std::move(value));
    }
}

std::string ConnectionString::Compose() const {
    std::string text;
    for (const auto& [key, value] : m_pairs) {
        if (!text.empty()) {
            text += ';';
        }
        text += key;
        text += '=';
        const bool needsBraces =
            value.find_first_of(";{}= ") != std::string::npos || SameKeyword(key, "DRIVER");
        if (needsBraces) {
            text += '{';
            for (const char c : value) {
                text += c;
                if (c == '}') {
                    text += '}';
                }
            }
            text += '}';
        } else {
            text += value;
        }
    }
    return text;
}

}  // namespace quillmar::driver
