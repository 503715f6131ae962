#pragma once

#include <string_view>

#include "driver/AccessColumnType.h"

namespace quillmar::driver {

// The kinds of value that take part in arithmetic as numbers (Yes/No counts as -1/0).
bool IsNumericKind(AccessType type);
bool IsTextKind(AccessType type);
bool IsWholeKind(AccessType type);
// AND, OR, XOR, EQV, IMP: logical in Access SQL, their value -1, 0 or Null.
bool IsLogicalOperator(std::string_view op);

// The kind of a + b, a - b, a * b for numbers, with VBA's widening: the wider of the two, except
// that Single meets Long or Currency in Double and any Decimal makes Decimal.
AccessType WidenNumeric(AccessType a, AccessType b);

// The kind of `left op right` for an arithmetic or concatenation operator as the parser spells it
// ("+", "-", "*", "/", "\\", "MOD", "^", "&"); Unknown when it depends on the values.
// A side that is the literal Null takes no part.
ColumnType ArithmeticResultType(std::string_view op, const ColumnType& left, bool leftIsNull,
                                const ColumnType& right, bool rightIsNull);

// The kind that values of two kinds share in one column (IIf's branches, a UNION's members).
ColumnType CommonType(const ColumnType& a, const ColumnType& b);

}  // namespace quillmar::driver
