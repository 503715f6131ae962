#include "driver/functions/AggregateFunctions.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <optional>

#include "driver/functions/VbaConversions.h"

namespace quillmar::driver {

namespace {

__extension__ using Int128 = __int128;

// The number of an aggregated value; nullopt after reporting a type mismatch.
std::optional<double> NumberOf(sqlite3_context* context, sqlite3_value* value,
                               const char* function) {
    switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            return sqlite3_value_double(value);
        case SQLITE_TEXT:
            if (const auto number = VbaConversions::ParseNumber(
                    reinterpret_cast<const char*>(sqlite3_value_text(value)))) {
                return number;
            }
            break;
        default:
            break;
    }
    const std::string message = std::string("Data type mismatch in ") + function;
    sqlite3_result_error(context, message.c_str(), -1);
    return std::nullopt;
}

// Sum of Currency: the values in units of 1/10000, added as integers. SQLite's aggregate memory
// is only 8-byte aligned, so the 128-bit total is kept as bytes.
struct CurrencySum {
    unsigned char units[sizeof(Int128)];
    bool any;

    Int128 Units() const {
        Int128 value = 0;
        std::memcpy(&value, units, sizeof value);
        return value;
    }
    void Add(Int128 value) {
        const Int128 total = Units() + value;
        std::memcpy(units, &total, sizeof total);
        any = true;
    }
};

void CurrencySumStep(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        return;
    }
    auto* sum = static_cast<CurrencySum*>(sqlite3_aggregate_context(context, sizeof(CurrencySum)));
    if (sum == nullptr) {
        sqlite3_result_error_nomem(context);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        sum->Add(static_cast<Int128>(sqlite3_value_int64(argv[0])) * 10000);
        return;
    }
    const auto number = NumberOf(context, argv[0], "Sum");
    if (!number) {
        return;
    }
    const double units = std::nearbyint(*number * 10000.0);
    if (!std::isfinite(units) || std::fabs(units) > 9.2e18) {
        sqlite3_result_error(context, "Overflow in Sum", -1);
        return;
    }
    sum->Add(static_cast<std::int64_t>(units));
}

void CurrencySumFinal(sqlite3_context* context) {
    const auto* sum = static_cast<CurrencySum*>(sqlite3_aggregate_context(context, 0));
    if (sum == nullptr || !sum->any) {
        sqlite3_result_null(context);
        return;
    }
    // Whole part and the four decimals apart, so that a sum beyond 2^53 units stays as close
    // as a double can hold it.
    const Int128 whole = sum->Units() / 10000;
    const Int128 fraction = sum->Units() % 10000;
    sqlite3_result_double(context,
                          static_cast<double>(whole) + static_cast<double>(fraction) / 10000.0);
}

// First and Last: a copy of the value of the first or latest row.
struct HeldValue {
    sqlite3_value* value;
    bool seen;
};

void Hold(sqlite3_context* context, sqlite3_value* value, bool replace) {
    auto* held = static_cast<HeldValue*>(sqlite3_aggregate_context(context, sizeof(HeldValue)));
    if (held == nullptr) {
        sqlite3_result_error_nomem(context);
        return;
    }
    if (held->seen && !replace) {
        return;
    }
    sqlite3_value* copy = sqlite3_value_dup(value);
    if (copy == nullptr) {
        sqlite3_result_error_nomem(context);
        return;
    }
    sqlite3_value_free(held->value);
    held->value = copy;
    held->seen = true;
}

void FirstStep(sqlite3_context* context, int, sqlite3_value** argv) {
    Hold(context, argv[0], false);
}

void LastStep(sqlite3_context* context, int, sqlite3_value** argv) {
    Hold(context, argv[0], true);
}

void HeldFinal(sqlite3_context* context) {
    auto* held = static_cast<HeldValue*>(sqlite3_aggregate_context(context, 0));
    if (held == nullptr || held->value == nullptr) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_value(context, held->value);
    sqlite3_value_free(held->value);
    held->value = nullptr;
}

// Variance from sums of the values shifted by the first one, which keeps the sums small (and
// exact for values far from zero that lie close together).
struct Spread {
    std::int64_t count;
    double shift;
    double sum;
    double squares;
};

template <const char* Name>
void SpreadStep(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        return;
    }
    auto* spread = static_cast<Spread*>(sqlite3_aggregate_context(context, sizeof(Spread)));
    if (spread == nullptr) {
        sqlite3_result_error_nomem(context);
        return;
    }
    const auto number = NumberOf(context, argv[0], Name);
    if (!number) {
        return;
    }
    if (spread->count == 0) {
        spread->shift = *number;
    }
    ++spread->count;
    const double shifted = *number - spread->shift;
    spread->sum += shifted;
    spread->squares += shifted * shifted;
}

template <bool Sample, bool Root>
void SpreadFinal(sqlite3_context* context) {
    const auto* spread = static_cast<Spread*>(sqlite3_aggregate_context(context, 0));
    const std::int64_t minimum = Sample ? 2 : 1;
    if (spread == nullptr || spread->count < minimum) {
        sqlite3_result_null(context);
        return;
    }
    const auto count = static_cast<double>(spread->count);
    const double deviations = spread->squares - spread->sum * spread->sum / count;
    const double variance = std::fmax(0.0, deviations / (count - (Sample ? 1 : 0)));
    sqlite3_result_double(context, Root ? std::sqrt(variance) : variance);
}

constexpr char kStDev[] = "StDev";
constexpr char kStDevP[] = "StDevP";
constexpr char kVar[] = "Var";
constexpr char kVarP[] = "VarP";

struct Aggregate {
    const char* sqlName;
    void (*step)(sqlite3_context*, int, sqlite3_value**);
    void (*final)(sqlite3_context*);
};

constexpr Aggregate kAggregates[] = {
    {"acc_sum_currency", CurrencySumStep, CurrencySumFinal},
    {"acc_first", FirstStep, HeldFinal},
    {"acc_last", LastStep, HeldFinal},
    {"acc_stdev", SpreadStep<kStDev>, SpreadFinal<true, true>},
    {"acc_stdevp", SpreadStep<kStDevP>, SpreadFinal<false, true>},
    {"acc_var", SpreadStep<kVar>, SpreadFinal<true, false>},
    {"acc_varp", SpreadStep<kVarP>, SpreadFinal<false, false>},
};

}  // namespace

void AggregateFunctions::Register(sqlite3* db) {
    for (const auto& aggregate : kAggregates) {
        sqlite3_create_function_v2(db, aggregate.sqlName, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   nullptr, nullptr, aggregate.step, aggregate.final, nullptr);
    }
}

}  // namespace quillmar::driver
