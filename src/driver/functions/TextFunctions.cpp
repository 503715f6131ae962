#include "driver/functions/TextFunctions.h"

#include <array>

#include "driver/functions/AccessTextCollation.h"
#include "driver/functions/FunctionCall.h"
#include "driver/functions/FunctionError.h"
#include "driver/functions/OleDate.h"
#include "driver/functions/Utf8Text.h"
#include "driver/functions/VbaConversions.h"
#include "driver/functions/VbaFormat.h"

namespace quillmar::driver {

namespace {

// Windows-1252's characters 0x80-0x9F, which Chr and Asc use as Access does on US Windows.
constexpr std::array<char32_t, 32> kWindows1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The compare argument: true for a text (case-insensitive) comparison, Access's default in
// queries.
bool TextCompare(const FunctionCall& call, int index) {
    if (!call.Has(index) || call.IsNull(index)) {
        return true;
    }
    const std::int64_t mode = call.Integer(index);
    if (mode < -1 || mode > 2) {
        throw FunctionError::InvalidArgument(call.Name());
    }
    return mode != 0;
}

std::u32string Folded(std::u32string text) {
    for (char32_t& c : text) {
        c = Utf8Text::Fold(c);
    }
    return text;
}

std::int64_t NonNegative(const FunctionCall& call, int index) {
    const std::int64_t value = call.Integer(index);
    if (value < 0) {
        throw FunctionError::InvalidArgument(call.Name());
    }
    return value;
}

void Len(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    call.Result(static_cast<std::int64_t>(Utf8Text::Length(call.Text(0))));
}

void Left(FunctionCall& call) {
    if (call.AnyNull()) {
        call.ResultNull();
        return;
    }
    const std::string text = call.Text(0);
    const auto count = static_cast<std::size_t>(NonNegative(call, 1));
    call.Result(std::string_view(text).substr(0, Utf8Text::Offset(text, count)));
}

void Right(FunctionCall& call) {
    if (call.AnyNull()) {
        call.ResultNull();
        return;
    }
    const std::string text = call.Text(0);
    const auto count = static_cast<std::size_t>(NonNegative(call, 1));
    const std::size_t length = Utf8Text::Length(text);
    const std::size_t skip = count >= length ? 0 : length - count;
    call.Result(std::string_view(text).substr(Utf8Text::Offset(text, skip)));
}

void Mid(FunctionCall& call) {
    if (call.AnyNull()) {
        call.ResultNull();
        return;
    }
    const std::string text = call.Text(0);
    const std::int64_t start = call.Integer(1);
    if (start < 1) {
        throw FunctionError::InvalidArgument(call.Name());
    }
    const std::string_view view(text);
    const std::size_t begin = Utf8Text::Offset(view, static_cast<std::size_t>(start - 1));
    if (!call.Has(2)) {
        call.Result(view.substr(begin));
        return;
    }
    const auto count = static_cast<std::size_t>(NonNegative(call, 2));
    const std::string_view rest = view.substr(begin);
    call.Result(rest.substr(0, Utf8Text::Offset(rest, count)));
}

// 1-based position of `needle` in `haystack` at or after `from` (1-based); 0 when absent.
std::int64_t Find(const std::u32string& haystack, const std::u32string& needle, std::size_t from) {
    const std::size_t found = haystack.find(needle, from - 1);
    return found == std::u32string::npos ? 0 : static_cast<std::int64_t>(found + 1);
}

void InStr(FunctionCall& call) {
    // InStr([start,] string1, string2[, compare])
    const int first = call.ArgCount() >= 3 ? 1 : 0;
    std::int64_t start = 1;
    if (first == 1) {
        if (call.IsNull(0)) {
            call.ResultNull();
            return;
        }
        start = call.Integer(0);
        if (start < 1) {
            throw FunctionError::InvalidArgument(call.Name());
        }
    }
    if (call.IsNull(first) || call.IsNull(first + 1)) {
        call.ResultNull();
        return;
    }
    const bool text = TextCompare(call, first + 2);
    std::u32string haystack = Utf8Text::Decode(call.Text(first));
    std::u32string needle = Utf8Text::Decode(call.Text(first + 1));
    if (haystack.empty()) {
        call.Result(0);
        return;
    }
    if (needle.empty()) {
        call.Result(start);
        return;
    }
    if (static_cast<std::size_t>(start) > haystack.size()) {
        call.Result(0);
        return;
    }
    if (text) {
        haystack = Folded(std::move(haystack));
        needle = Folded(std::move(needle));
    }
    call.Result(Find(haystack, needle, static_cast<std::size_t>(start)));
}

void InStrRev(FunctionCall& call) {
    // InStrRev(string1, string2[, start[, compare]])
    if (call.IsNull(0) || call.IsNull(1)) {
        call.ResultNull();
        return;
    }
    std::u32string haystack = Utf8Text::Decode(call.Text(0));
    std::u32string needle = Utf8Text::Decode(call.Text(1));
    std::int64_t start = -1;
    if (call.Has(2)) {
        if (call.IsNull(2)) {
            call.ResultNull();
            return;
        }
        start = call.Integer(2);
        if (start == 0 || start < -1) {
            throw FunctionError::InvalidArgument(call.Name());
        }
    }
    const bool text = TextCompare(call, 3);
    const auto length = static_cast<std::int64_t>(haystack.size());
    if (start == -1) {
        start = length;
    }
    if (start > length) {
        call.Result(0);
        return;
    }
    if (needle.empty()) {
        call.Result(start);
        return;
    }
    if (text) {
        haystack = Folded(std::move(haystack));
        needle = Folded(std::move(needle));
    }
    const auto needleLength = static_cast<std::int64_t>(needle.size());
    if (needleLength > start) {
        call.Result(0);
        return;
    }
    const std::size_t found =
        haystack.rfind(needle, static_cast<std::size_t>(start - needleLength));
    call.Result(found == std::u32string::npos ? 0 : static_cast<std::int64_t>(found + 1));
}

void UCase(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    call.Result(Utf8Text::ToUpper(call.Text(0)));
}

void LCase(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    call.Result(Utf8Text::ToLower(call.Text(0)));
}

// Trims spaces (only U+0020, as VBA does) from the chosen ends.
void TrimSpaces(FunctionCall& call, bool left, bool right) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    const std::string text = call.Text(0);
    std::string_view view(text);
    while (left && !view.empty() && view.front() == ' ') {
        view.remove_prefix(1);
    }
    while (right && !view.empty() && view.back() == ' ') {
        view.remove_suffix(1);
    }
    call.Result(view);
}

void Trim(FunctionCall& call) {
    TrimSpaces(call, true, true);
}

void LTrim(FunctionCall& call) {
    TrimSpaces(call, true, false);
}

void RTrim(FunctionCall& call) {
    TrimSpaces(call, false, true);
}

void Replace(FunctionCall& call) {
    // Replace(expression, find, replace[, start[, count[, compare]]]): the text from `start` on.
    for (int i = 0; i < call.ArgCount(); ++i) {
        if (call.IsNull(i)) {
            call.ResultNull();
            return;
        }
    }
    const std::u32string source = Utf8Text::Decode(call.Text(0));
    const std::u32string find = Utf8Text::Decode(call.Text(1));
    const std::u32string replacement = Utf8Text::Decode(call.Text(2));
    const std::int64_t start = call.Has(3) ? call.Integer(3) : 1;
    const std::int64_t count = call.Has(4) ? call.Integer(4) : -1;
    if (start < 1 || count < -1) {
        throw FunctionError::InvalidArgument(call.Name());
    }
    const bool text = TextCompare(call, 5);
    if (static_cast<std::size_t>(start) > source.size()) {
        call.Result(std::string_view());
        return;
    }
    const std::u32string tail = source.substr(static_cast<std::size_t>(start - 1));
    if (find.empty() || count == 0) {
        call.Result(Utf8Text::Encode(tail));
        return;
    }
    const std::u32string searched = text ? Folded(tail) : tail;
    const std::u32string pattern = text ? Folded(find) : find;
    std::u32string result;
    std::size_t pos = 0;
    std::int64_t done = 0;
    while (count == -1 || done < count) {
        const std::size_t found = searched.find(pattern, pos);
        if (found == std::u32string::npos) {
            break;
        }
        result.append(tail, pos, found - pos);
        result += replacement;
        pos = found + pattern.size();
        ++done;
    }
    result.append(tail, pos);
    call.Result(Utf8Text::Encode(result));
}

void Space(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    call.Result(std::string(static_cast<std::size_t>(NonNegative(call, 0)), ' '));
}

char32_t FromWindows1252(std::int64_t code) {
    if (code >= 0x80 && code < 0xA0) {
        return kWindows1252High[static_cast<std::size_t>(code - 0x80)];
    }
    return static_cast<char32_t>(code);
}

void String(FunctionCall& call) {
    if (call.AnyNull()) {
        call.ResultNull();
        return;
    }
    const auto count = static_cast<std::size_t>(NonNegative(call, 0));
    char32_t character = 0;
    if (sqlite3_value_type(call.Value(1)) == SQLITE_TEXT) {
        const std::string text = call.Text(1);
        if (text.empty()) {
            throw FunctionError::InvalidArgument(call.Name());
        }
        std::size_t pos = 0;
        character = Utf8Text::Next(text, pos);
    } else {
        const std::int64_t code = call.Integer(1);
        if (code < 0) {
            throw FunctionError::InvalidArgument(call.Name());
        }
        character = FromWindows1252(code % 256);
    }
    std::string one;
    Utf8Text::Append(one, character);
    std::string result;
    result.reserve(one.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        result += one;
    }
    call.Result(result);
}

void StrComp(FunctionCall& call) {
    if (call.IsNull(0) || call.IsNull(1)) {
        call.ResultNull();
        return;
    }
    const std::string left = call.Text(0);
    const std::string right = call.Text(1);
    // UTF-8's byte order is the code points' order.
    const int order =
        TextCompare(call, 2) ? AccessTextCollation::Compare(left, right) : left.compare(right);
    call.Result(order < 0 ? -1 : (order > 0 ? 1 : 0));
}

void Asc(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    const std::string text = call.Text(0);
    if (text.empty()) {
        throw FunctionError::InvalidArgument(call.Name());
    }
    std::size_t pos = 0;
    const char32_t c = Utf8Text::Next(text, pos);
    for (std::size_t i = 0; i < kWindows1252High.size(); ++i) {
        if (kWindows1252High[i] == c) {
            call.Result(static_cast<std::int64_t>(0x80 + i));
            return;
        }
    }
    call.Result(static_cast<std::int64_t>(c));
}

void Chr(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    const std::int64_t code = call.Integer(0);
    if (code < 0 || code > 255) {
        throw FunctionError::InvalidArgument(call.Name());
    }
    std::string text;
    Utf8Text::Append(text, FromWindows1252(code));
    call.Result(text);
}

// Format's firstdayofweek (1-7) and firstweekofyear (1-3) arguments; 0 or absent is 1.
int WeekArgument(const FunctionCall& call, int index, std::int64_t maximum) {
    const std::int64_t value = call.OptionalInteger(index).value_or(1);
    if (value < 0 || value > maximum) {
        throw FunctionError::InvalidArgument(call.Name());
    }
    return value == 0 ? 1 : static_cast<int>(value);
}

void Format(FunctionCall& call) {
    if (call.IsNull(0)) {
        call.ResultNull();
        return;
    }
    const std::string format = call.Has(1) ? call.Text(1) : std::string();
    sqlite3_value* value = call.Value(0);
    const bool isText = sqlite3_value_type(value) == SQLITE_TEXT;
    if (format.empty()) {
        call.Result(call.Text(0));
        return;
    }
    switch (VbaFormat::KindOf(format)) {
        case VbaFormat::Kind::Text:
            call.Result(VbaFormat::Text(call.Text(0), format));
            return;
        case VbaFormat::Kind::Number:
            // A text that is no number is shown as it is.
            if (isText && !VbaConversions::ParseNumber(call.Text(0))) {
                call.Result(call.Text(0));
                return;
            }
            call.Result(VbaFormat::Number(call.Number(0), format));
            return;
        case VbaFormat::Kind::Date:
            if (isText && !OleDate::Parse(call.Text(0)) &&
                !VbaConversions::ParseNumber(call.Text(0))) {
                call.Result(call.Text(0));
                return;
            }
            call.Result(VbaFormat::Date(call.Date(0), format, WeekArgument(call, 2, 7),
                                        WeekArgument(call, 3, 3)));
            return;
    }
}

const FunctionCall::Definition kDefinitions[] = {
    {"acc_format", "Format", 1, Format},
    {"acc_format", "Format", 2, Format},
    {"acc_format", "Format", 3, Format},
    {"acc_format", "Format", 4, Format},
    {"acc_len", "Len", 1, Len},
    {"acc_left", "Left", 2, Left},
    {"acc_right", "Right", 2, Right},
    {"acc_mid", "Mid", 2, Mid},
    {"acc_mid", "Mid", 3, Mid},
    {"acc_instr", "InStr", 2, InStr},
    {"acc_instr", "InStr", 3, InStr},
    {"acc_instr", "InStr", 4, InStr},
    {"acc_instrrev", "InStrRev", 2, InStrRev},
    {"acc_instrrev", "InStrRev", 3, InStrRev},
    {"acc_instrrev", "InStrRev", 4, InStrRev},
    {"acc_ucase", "UCase", 1, UCase},
    {"acc_lcase", "LCase", 1, LCase},
    {"acc_trim", "Trim", 1, Trim},
    {"acc_ltrim", "LTrim", 1, LTrim},
    {"acc_rtrim", "RTrim", 1, RTrim},
    {"acc_replace", "Replace", 3, Replace},
    {"acc_replace", "Replace", 4, Replace},
    {"acc_replace", "Replace", 5, Replace},
    {"acc_replace", "Replace", 6, Replace},
    {"acc_space", "Space", 1, Space},
    {"acc_string", "String", 2, String},
    {"acc_strcomp", "StrComp", 2, StrComp},
    {"acc_strcomp", "StrComp", 3, StrComp},
    {"acc_asc", "Asc", 1, Asc},
    {"acc_chr", "Chr", 1, Chr},
};

}  // namespace

void TextFunctions::Register(sqlite3* db) {
    for (const auto& definition : kDefinitions) {
        FunctionCall::Register(db, definition);
    }
}

}  // namespace quillmar::driver
