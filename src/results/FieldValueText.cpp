#include "results/FieldValueText.h"

#include "db/Odbc.h"

#include <langinfo.h>
#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>
#include <string>

#include "db/CByteArray.h"
#include "db/CLongBinary.h"
#include "db/CRecordset.h"
#include "db/OdbcTimestamp.h"
#include "db/PseudoNull.h"
#include "platform/CMemoryException.h"
#include "platform/COleDateTime.h"
#include "results/TypedText.h"

namespace {

const char* const kNotValidDate = "'%1' is not a valid date!";
const char* const kOutOfRange = "Date '%1' out of range (it is either before 1970 or after 2037)!";
const char* const kUnsupported = "Trying to store unsupported field type to data source";
const char* const kNotYesNo = kNotYesNoText;

// The "C" locale, for reading numbers with "." whatever LC_NUMERIC says.
class CLocale {
  public:
    CLocale() : m_locale(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {}
    ~CLocale() {
        if (m_locale != static_cast<locale_t>(nullptr)) {
            freelocale(m_locale);
        }
    }
    CLocale(const CLocale&) = delete;
    CLocale& operator=(const CLocale&) = delete;
    locale_t Get() const { return m_locale; }

  private:
    locale_t m_locale;
};

locale_t NumberLocale() {
    static const CLocale locale;
    return locale.Get();
}

// The text's leading floating-point number, as atof reads it in the "C" locale; 0 when none.
double LeadingDouble(const char* text) {
    return strtod_l(text, nullptr, NumberLocale());
}

// The same read straight as the nearest single (an infinity beyond the single range): the
// shortest text of a single reads back as that single.
float LeadingSingle(const char* text) {
    return strtof_l(text, nullptr, NumberLocale());
}

// The text's leading decimal integer, as atol reads it, kept within 32 bits.
long long LeadingInteger(const char* text) {
    const long long value = strtoll_l(text, nullptr, 10, NumberLocale());
    return std::clamp<long long>(value, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max());
}

template <typename Number>
void AppendNumber(CString& out, Number value) {
    char buffer[29];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.assign(buffer, result.ptr);
}

// A single as the fewest significant digits that read back as the same single (804983.38 as
// "804983.4", 0.15 as "0.15"; six digits would show 804983, another single), written as
// printf's "%g" places them: plainly from 1e-4 up to 1e7, else with an exponent, so that a large
// value shows no zeros in place of digits it does not have.
void AppendSingle(CString& out, float value) {
    char buffer[32];
    // From 1e-3 up to 1e6 the shortest digits' exponent lies within the plain range whatever
    // their rounding: the value is written plainly without first finding the exponent.
    const float magnitude = std::fabs(value);
    if (magnitude == 0 || (magnitude >= 1e-3f && magnitude < 1e6f)) {
        const auto plain =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        out.assign(buffer, plain.ptr);
        return;
    }
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const char* exponent = std::find(buffer, result.ptr, 'e');
    if (exponent != result.ptr) {
        const char* digits = exponent + 1;
        digits += *digits == '+' ? 1 : 0;
        int power = 0;
        std::from_chars(digits, result.ptr, power);
        if (power >= -4 && power < 7) {
            result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        }
    }
    out.assign(buffer, result.ptr);
}

// A double between 1e-4 and 1e13 that is a decimal of at most 13 significant digits, as printf's
// "%.13g" writes it: the decimal's digits without trailing zeros. m / 10^k is the double nearest
// to the decimal m * 10^-k (both are exact and division rounds correctly); when it is the value,
// the value lies far closer to that decimal than 13 digits' rounding step, and rounds to it.
// Amounts, counts and measures are such decimals, and rounding by printf's rules costs many times
// more.
bool AppendShortDecimal(CString& out, double value) {
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-4 && magnitude < 1e13)) {
        return false;
    }
    static constexpr double kPowersOfTen[] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                              1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
    for (int scale = 0; scale < static_cast<int>(std::size(kPowersOfTen)); ++scale) {
        const double scaled = std::nearbyint(magnitude * kPowersOfTen[scale]);
        if (scaled >= 1e13) {
            return false;
        }
        if (scaled / kPowersOfTen[scale] != magnitude) {
            continue;
        }
        char digits[24];
        const auto written =
            std::to_chars(digits, digits + sizeof digits, static_cast<long long>(scaled));
        auto count = static_cast<int>(written.ptr - digits);
        int fraction = scale;
        while (fraction > 0 && digits[count - 1] == '0') {
            --count;
            --fraction;
        }
        char text[40];
        int length = 0;
        if (value < 0) {
            text[length++] = '-';
        }
        const int whole = count - fraction;
        if (whole <= 0) {
            text[length++] = '0';
        } else {
            std::memcpy(text + length, digits, static_cast<std::size_t>(whole));
            length += whole;
        }
        if (fraction > 0) {
            text[length++] = '.';
            for (int zero = whole; zero < 0; ++zero) {
                text[length++] = '0';
            }
            const int from = std::max(whole, 0);
            std::memcpy(text + length, digits + from, static_cast<std::size_t>(count - from));
            length += count - from;
        }
        out.assign(text, static_cast<std::size_t>(length));
        return true;
    }
    return false;
}

void AppendFloating(CString& out, double value, int precision) {
    // Like printf's "%.<precision>g" in the "C" locale.
    if (precision == 13 && AppendShortDecimal(out, value)) {
        return;
    }
    char buffer[29];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    out.assign(buffer, result.ptr);
}

// A date's text written straight from a locale's format, for the directives that the locales'
// date and time formats use, as strftime writes them: strftime itself costs more than fetching
// the value does, and a column of dates is formatted row after row. Anything else (another
// directive, a flag or a width, a year outside 1000 to 9999, a text too long) is refused, and
// the caller asks strftime.
class DirectTimeText {
  public:
    explicit DirectTimeText(const std::tm& parts) : m_parts(parts) {}

    bool Write(CString& out, const char* format) {
        const auto within = [](int value, int low, int high) {
            return value >= low && value <= high;
        };
        const std::tm& t = m_parts;
        if (!within(t.tm_year, 1000 - 1900, 9999 - 1900) || !within(t.tm_mon, 0, 11) ||
            !within(t.tm_mday, 1, 31) || !within(t.tm_wday, 0, 6) || !within(t.tm_hour, 0, 23) ||
            !within(t.tm_min, 0, 59) || !within(t.tm_sec, 0, 60) || !Append(format, true)) {
            return false;
        }
        out.assign(m_buffer, m_length);
        return true;
    }

  private:
    bool Append(const char* format, bool mayNest) {
        const std::tm& t = m_parts;
        for (const char* at = format; *at != '\0'; ++at) {
            if (*at != '%') {
                if (!Put(at, 1)) {
                    return false;
                }
                continue;
            }
            bool written = false;
            switch (*++at) {
                case 'a':
                    written = Put(nl_langinfo(static_cast<nl_item>(ABDAY_1 + t.tm_wday)));
                    break;
                case 'A':
                    written = Put(nl_langinfo(static_cast<nl_item>(DAY_1 + t.tm_wday)));
                    break;
                case 'b':
                case 'h':
                    written = Put(nl_langinfo(static_cast<nl_item>(ABMON_1 + t.tm_mon)));
                    break;
                case 'B':
                    written = Put(nl_langinfo(static_cast<nl_item>(MON_1 + t.tm_mon)));
                    break;
                case 'd':
                    written = Number(t.tm_mday, 2, '0');
                    break;
                case 'e':
                    written = Number(t.tm_mday, 2, ' ');
                    break;
                case 'm':
                    written = Number(t.tm_mon + 1, 2, '0');
                    break;
                case 'y':
                    written = Number((t.tm_year + 1900) % 100, 2, '0');
                    break;
                case 'Y':
                    written = Number(t.tm_year + 1900, 4, '0');
                    break;
                case 'H':
                    written = Number(t.tm_hour, 2, '0');
                    break;
                case 'I':
                    written = Number(t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12, 2, '0');
                    break;
                case 'M':
                    written = Number(t.tm_min, 2, '0');
                    break;
                case 'S':
                    written = Number(t.tm_sec, 2, '0');
                    break;
                case 'p':
                    written = Put(nl_langinfo(t.tm_hour < 12 ? AM_STR : PM_STR));
                    break;
                case 'Z':
                    // Without a zone of its own and without a daylight-saving flag, strftime
                    // writes no zone name either.
                    written = t.tm_zone == nullptr && t.tm_isdst < 0;
                    break;
                case 'n':
                    written = Put("\n");
                    break;
                case 't':
                    written = Put("\t");
                    break;
                case '%':
                    written = Put("%");
                    break;
                case 'T':
                    written = mayNest && Append("%H:%M:%S", false);
                    break;
                case 'R':
                    written = mayNest && Append("%H:%M", false);
                    break;
                case 'D':
                    written = mayNest && Append("%m/%d/%y", false);
                    break;
                case 'F':
                    written = mayNest && Append("%Y-%m-%d", false);
                    break;
                case 'r':
                    written = mayNest && Append(nl_langinfo(T_FMT_AMPM), false);
                    break;
                default:
                    return false;
            }
            if (!written) {
                return false;
            }
        }
        return true;
    }

    bool Put(const char* text) { return Put(text, std::strlen(text)); }

    bool Put(const char* text, std::size_t size) {
        if (m_length + size > sizeof m_buffer) {
            return false;
        }
        std::memcpy(m_buffer + m_length, text, size);
        m_length += size;
        return true;
    }

    // The value in at least the digits, leading zeros replaced by the pad.
    bool Number(int value, int digits, char pad) {
        char text[4] = {};
        for (int i = digits - 1; i >= 0; --i) {
            text[i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        for (int i = 0; pad != '0' && i < digits - 1 && text[i] == '0'; ++i) {
            text[i] = pad;
        }
        return Put(text, static_cast<std::size_t>(digits));
    }

    const std::tm& m_parts;
    char m_buffer[256] = {};
    std::size_t m_length = 0;
};

void FormatTm(CString& out, const std::tm& parts, const char* format) {
    if (DirectTimeText(parts).Write(out, format)) {
        return;
    }
    char buffer[256];
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &parts);
    out.assign(buffer, length);
}

// A date and time by the timestamp rule: the date alone at midnight, the date and time when
// there is a month, else the time alone; a time of day alone when `timeOnly`.
void FormatParts(CString& out, int year, int month, int day, int hour, int minute, int second,
                 bool timeOnly = false) {
    std::tm parts{};
    if (!COleDateTime::PartsAsTm(year, month, day, hour, minute, second, parts)) {
        parts.tm_year = year - 1900;
        parts.tm_mon = month - 1;
        parts.tm_mday = day;
        parts.tm_hour = hour;
        parts.tm_min = minute;
        parts.tm_sec = second;
    }
    // "%x", "%c" or "%X": the locale's own formats, which glibc expands those to, given straight
    // away (glibc formats a text of "%c" twice, once to learn its length).
    const nl_item item = timeOnly                                  ? T_FMT
                         : hour == 0 && minute == 0 && second == 0 ? D_FMT
                         : month != 0                              ? D_T_FMT
                                                                   : T_FMT;
    const char* format = nl_langinfo(item);
    if (format == nullptr || *format == '\0') {
        format = item == D_FMT ? "%x" : item == D_T_FMT ? "%c" : "%X";
    }
    FormatTm(out, parts, format);
}

CString WithText(const char* message, const CString& text) {
    CString result = message;
    const std::size_t at = result.find("%1");
    if (at != CString::npos) {
        result.replace(at, 2, text);
    }
    return result;
}

void SetError(CString* errorText, const CString& message) {
    if (errorText != nullptr) {
        *errorText = message;
    }
}

// Reads a date text in the user's locale, else as an OLE date number. A year of two digits
// takes the century of `editedYear`, the year of the value the text replaces (0 for none), where
// that gives a valid date, and otherwise Access's window: what a date shows reads back as it.
COleDateTime ParseDate(const CString& text, int editedYear) {
    COleDateTime date;
    if (!(editedYear != 0 && date.ParseDateTime(text.c_str(), 0, LANG_USER_DEFAULT, editedYear)) &&
        !date.ParseDateTime(text.c_str())) {
        date = LeadingDouble(text.c_str());
    }
    return date;
}

// The year of the field's value as read, or 0 when it is NULL or holds no valid date.
int EditedYear(CRecordset* recordset, void* value, int year) {
    const bool isNull = recordset != nullptr && recordset->IsFieldNull(value) != FALSE;
    return !isNull && year >= 100 && year <= 9999 ? year : 0;
}

}  // namespace

const char* const kCutMark = "\u2026";

CString LongBinaryPlaceholder(const CLongBinary& block) {
    const std::size_t length = std::min<std::size_t>(block.m_dwDataLength, block.m_hData.size());
    // Access stores an OLE object behind a header that begins with these two bytes.
    const bool ole = length >= 2 && block.m_hData[0] == 0x15 && block.m_hData[1] == 0x1C;
    CString size;
    if (length < 1024) {
        size = std::to_string(length) + (length == 1 ? " byte" : " bytes");
    } else if (length < 1024 * 1024) {
        size = std::to_string((length + 512) / 1024) + " KB";
    } else {
        const std::size_t tenths = (length * 10 + 512 * 1024) / (1024 * 1024);
        size = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
    }
    return CString("(") + (ole ? "OLE object, " : "binary data, ") + size + ")";
}

int FormatFieldValue(CString& out, CRecordset* recordset, void* value, FieldKind kind,
                     BOOL longBinaryAsText) {
    out.clear();
    const BoundField* field = recordset != nullptr ? recordset->GetBoundField(value) : nullptr;
    if (field != nullptr && field->isNull) {
        return 1;
    }
    // A value that did not fit the buffer shows as the text it was read as.
    if (field != nullptr && field->heldAsText) {
        out = field->text;
        return 1;
    }
    // A code that names no kind has no text.
    if (TraitsOf(kind).look == FieldLook::None) {
        return 0;
    }
    // Only the NULL status makes a field empty: a value equal to its kind's pseudo-null (a byte
    // of 255, say) is an ordinary value.
    switch (kind) {
        case FieldKind::Bool:
            out = *static_cast<const BOOL*>(value) != 0 ? "TRUE" : "FALSE";
            break;
        case FieldKind::Byte:
            AppendNumber(out, static_cast<unsigned>(*static_cast<const BYTE*>(value)));
            break;
        case FieldKind::Int:
            AppendNumber(out, *static_cast<const int*>(value));
            break;
        case FieldKind::Long:
            AppendNumber(out, *static_cast<const LONG*>(value));
            break;
        case FieldKind::Single:
            AppendSingle(out, *static_cast<const float*>(value));
            break;
        case FieldKind::Double: {
            // A single that the driver describes as a double shows as the single it is.
            const double number = *static_cast<const double*>(value);
            if (field != nullptr && field->arrivesAsSingle) {
                AppendSingle(out, static_cast<float>(number));
            } else {
                AppendFloating(out, number, 13);
            }
            break;
        }
        case FieldKind::Date: {
            const std::time_t time = *static_cast<const std::time_t*>(value);
            std::tm parts{};
            if (time != 0 && localtime_r(&time, &parts) != nullptr) {
                FormatParts(out, parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                            parts.tm_hour, parts.tm_min, parts.tm_sec);
            }
            break;
        }
        case FieldKind::Binary:
            return 0;
        case FieldKind::Text:
            out = *static_cast<const CString*>(value);
            // A value longer than the field keeps ends in a mark that says it was cut.
            if (field != nullptr && field->wasCut) {
                out += kCutMark;
            }
            break;
        case FieldKind::LongBinary: {
            if (longBinaryAsText == FALSE) {
                return 0;
            }
            const auto& block = *static_cast<const CLongBinary*>(value);
            if (block.m_dwDataLength < 0x7FFFFFFF) {
                out = LongBinaryPlaceholder(block);
            }
            break;
        }
        case FieldKind::Timestamp: {
            const auto& stamp = *static_cast<const TIMESTAMP_STRUCT*>(value);
            FormatParts(out, stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute,
                        stamp.second, field != nullptr && field->timeOnly);
            break;
        }
        case FieldKind::OleDate:
            out = static_cast<const COleDateTime*>(value)->Format(0, LANG_USER_DEFAULT);
            break;
        case FieldKind::None:
            return 0;
    }
    return 1;
}

int ParseFieldValue(const CString* text, CRecordset* recordset, void* value, FieldKind kind,
                    CString* errorText, BOOL longBinaryAsText) {
    static const CString kEmpty;
    const CString& input = text != nullptr ? *text : kEmpty;
    const bool empty = input.empty();
    bool markNull = empty;
    if (TraitsOf(kind).look == FieldLook::None) {
        return 0;
    }
    // An empty text stores the kind's pseudo-null, where it has one.
    const bool storedNull = empty && WritePseudoNull(kind, value);
    if (!storedNull) {
        switch (kind) {
            case FieldKind::None:
                return 0;
            case FieldKind::Bool: {
                bool yes = false;
                if (!ReadYesNo(input, yes)) {
                    SetError(errorText, WithText(kNotYesNo, input));
                    return 0;
                }
                *static_cast<BOOL*>(value) = yes ? 1 : 0;
                break;
            }
            case FieldKind::Byte:
                *static_cast<BYTE*>(value) =
                    static_cast<BYTE>(LeadingInteger(input.c_str()) & 0xFF);
                break;
            case FieldKind::Int:
                *static_cast<int*>(value) = static_cast<int>(LeadingInteger(input.c_str()));
                break;
            case FieldKind::Long:
                *static_cast<LONG*>(value) = static_cast<LONG>(LeadingInteger(input.c_str()));
                break;
            case FieldKind::Single:
                *static_cast<float*>(value) = LeadingSingle(input.c_str());
                break;
            case FieldKind::Double:
                *static_cast<double*>(value) = LeadingDouble(input.c_str());
                break;
            case FieldKind::Date: {
                if (empty) {
                    *static_cast<std::time_t*>(value) = 0;
                    break;
                }
                const std::time_t old = *static_cast<const std::time_t*>(value);
                std::tm oldParts{};
                const int oldYear = old != 0 && localtime_r(&old, &oldParts) != nullptr
                                        ? EditedYear(recordset, value, oldParts.tm_year + 1900)
                                        : 0;
                const COleDateTime date = ParseDate(input, oldYear);
                if (date.GetStatus() != COleDateTime::valid) {
                    SetError(errorText, WithText(kNotValidDate, input));
                    return 0;
                }
                std::tm parts{};
                date.GetAsTm(parts);
                parts.tm_isdst = -1;
                const int year = parts.tm_year + 1900;
                const std::time_t time = year < 1970 || year > 2037 ? -1 : std::mktime(&parts);
                if (time == static_cast<std::time_t>(-1)) {
                    SetError(errorText, WithText(kOutOfRange, input));
                    return 0;
                }
                *static_cast<std::time_t*>(value) = time;
                break;
            }
            case FieldKind::Binary:
                SetError(errorText, kUnsupported);
                return 0;
            case FieldKind::Text:
                *static_cast<CString*>(value) = input;
                break;
            case FieldKind::LongBinary: {
                if (longBinaryAsText == FALSE) {
                    SetError(errorText, kUnsupported);
                    return 0;
                }
                std::vector<BYTE> block;
                try {
                    block.assign(input.begin(), input.end());
                } catch (const std::bad_alloc&) {
                    throw CMemoryException();
                }
                auto& field = *static_cast<CLongBinary*>(value);
                field.m_hData = std::move(block);
                field.m_dwDataLength = input.size();
                // A field that may not be NULL keeps an empty value.
                markNull = empty && recordset != nullptr && recordset->IsFieldNullable(value);
                break;
            }
            case FieldKind::Timestamp: {
                auto& stamp = *static_cast<TIMESTAMP_STRUCT*>(value);
                const COleDateTime date =
                    ParseDate(input, EditedYear(recordset, value, stamp.year));
                if (date.GetStatus() != COleDateTime::valid) {
                    SetError(errorText, WithText(kNotValidDate, input));
                    return 0;
                }
                stamp = ToTimestamp(date);
                break;
            }
            case FieldKind::OleDate: {
                const int editedYear = EditedYear(
                    recordset, value, static_cast<const COleDateTime*>(value)->GetYear());
                COleDateTime date;
                if (!(editedYear != 0 &&
                      date.ParseDateTime(input.c_str(), 0, LANG_USER_DEFAULT, editedYear)) &&
                    !date.ParseDateTime(input.c_str())) {
                    if (empty) {
                        SetError(errorText, WithText(kNotValidDate, input));
                        return 0;
                    }
                    date = LeadingDouble(input.c_str());
                }
                *static_cast<COleDateTime*>(value) = date;
                break;
            }
        }
    }
    if (recordset != nullptr) {
        if (markNull) {
            recordset->SetFieldNull(value, TRUE);
        } else {
            recordset->SetFieldNull(value, FALSE);
        }
        recordset->SetFieldDirty(value, TRUE);
    }
    return 1;
}
