#pragma once

struct sqlite3;

namespace quillmar::driver {

// Registers on a connection everything the translated SQL calls that SQLite lacks:
//
// - Each VBA function of Access queries as `acc_<name in lower case>` with the arguments in
//   Access's order, optional arguments optional: acc_iif, acc_nz, acc_isnull, acc_switch,
//   acc_choose, acc_len, acc_left, acc_right, acc_mid, acc_instr, acc_instrrev, acc_ucase,
//   acc_lcase, acc_trim, acc_ltrim, acc_rtrim, acc_replace, acc_space, acc_string, acc_strcomp,
//   acc_asc, acc_chr, acc_format, acc_val, acc_str, acc_cstr, acc_cint, acc_clng, acc_csng,
//   acc_cdbl, acc_ccur, acc_cdec, acc_cbool, acc_cdate, acc_abs, acc_int, acc_fix, acc_round,
//   acc_sgn, acc_sqr, acc_exp, acc_log, acc_date, acc_time, acc_now, acc_year, acc_month,
//   acc_day, acc_hour, acc_minute, acc_second, acc_weekday, acc_monthname, acc_dateserial,
//   acc_timeserial, acc_datevalue, acc_dateadd, acc_datediff, acc_datepart.
// - Operators with Access's meaning: acc_concat(a, b) for `&` (Null is empty; Null only when
//   both are), acc_add(a, b) for `+` (numbers add, two texts join, Null propagates, a numeric
//   text counts as its number), acc_div(a, b) for `/` (always in floating point; division by
//   zero is an error), acc_intdiv(a, b) for `\` and acc_mod(a, b) for `Mod` (operands rounded to
//   integers half to even first, as Access does; by zero an error), acc_pow(a, b) for `^`,
//   acc_like(value, pattern) for `LIKE` (1, 0 or Null; both wildcard sets: `*` `%` any run,
//   `?` `_` one character, `#` one digit, `[a-z]` `[!a-z]` classes; case-insensitive).
// - acc_dateliteral(text) for a `#...#` literal: the DateTime value (see AccessColumnType.h) of
//   `m/d/yyyy`, `yyyy-mm-dd`, with or without a time; an error for a text that is no date.
// - Aggregates: acc_sum_currency (Sum of Currency values, exact to four decimals), acc_first,
//   acc_last, acc_stdev, acc_stdevp, acc_var, acc_varp (Count, Sum, Avg, Min, Max of other
//   kinds are SQLite's own).
// - The collation ACCESSTEXT: Access's text comparison, case-insensitive over all of Unicode (not
//   only ASCII), sorting an accented letter with its base letter; every Text and Memo column of
//   the virtual tables is declared with it.
//
// A function given a wrong kind of value fails with an error message naming the function
// ("Data type mismatch in Year"), which the ODBC layer reports as 22018; a division by zero
// fails with "Division by zero" (22012).
void RegisterAccessFunctions(sqlite3* db);

}  // namespace quillmar::driver
