#include "driver/sql/SqlTypeRules.h"

namespace quillmar::driver {

namespace {

int NumericRank(AccessType type) {
    switch (type) {
        case AccessType::Byte:
            return 1;
        case AccessType::Boolean:
        case AccessType::Integer:
            return 2;
        case AccessType::Long:
            return 3;
        case AccessType::Currency:
            return 4;
        case AccessType::Single:
            return 5;
        case AccessType::Double:
            return 6;
        case AccessType::Numeric:
            return 7;
        default:
            return 0;
    }
}

ColumnType Kind(AccessType type) {
    ColumnType result;
    result.type = type;
    return result;
}

}  // namespace

bool IsWholeKind(AccessType type) {
    return type == AccessType::Boolean || type == AccessType::Byte || type == AccessType::Integer ||
           type == AccessType::Long;
}

bool IsLogicalOperator(std::string_view op) {
    return op == "AND" || op == "OR" || op == "XOR" || op == "EQV" || op == "IMP";
}

bool IsNumericKind(AccessType type) {
    return NumericRank(type) > 0;
}

bool IsTextKind(AccessType type) {
    return type == AccessType::Text || type == AccessType::Memo;
}

AccessType WidenNumeric(AccessType a, AccessType b) {
    if (a == AccessType::Boolean) {
        a = AccessType::Integer;
    }
    if (b == AccessType::Boolean) {
        b = AccessType::Integer;
    }
    const AccessType wider = NumericRank(a) >= NumericRank(b) ? a : b;
    const AccessType narrower = wider == a ? b : a;
    if (wider == AccessType::Single &&
        (narrower == AccessType::Long || narrower == AccessType::Currency)) {
        return AccessType::Double;
    }
    return wider;
}

ColumnType ArithmeticResultType(std::string_view op, const ColumnType& left, bool leftIsNull,
                                const ColumnType& right, bool rightIsNull) {
    if (op == "&") {
        return Kind(AccessType::Text);
    }
    if (op == "^") {
        return Kind(AccessType::Double);
    }
    if (leftIsNull || rightIsNull) {
        const ColumnType& other = leftIsNull ? right : left;
        if (leftIsNull && rightIsNull) {
            return {};
        }
        if (op == "/" || op == "\\" || op == "MOD") {
            return ArithmeticResultType(op, other, false, other, false);
        }
        return other.type == AccessType::Boolean ? Kind(AccessType::Integer) : Kind(other.type);
    }
    const AccessType a = left.type;
    const AccessType b = right.type;
    if (op == "\\" || op == "MOD") {
        if (!IsNumericKind(a) || !IsNumericKind(b)) {
            return Kind(a == AccessType::Unknown || b == AccessType::Unknown ? AccessType::Unknown
                                                                             : AccessType::Long);
        }
        if (a == AccessType::Byte && b == AccessType::Byte) {
            return Kind(AccessType::Byte);
        }
        const bool small = NumericRank(a) <= 2 && NumericRank(b) <= 2;
        return Kind(small ? AccessType::Integer : AccessType::Long);
    }
    if (op == "/") {
        if (a == AccessType::Numeric || b == AccessType::Numeric) {
            return Kind(AccessType::Numeric);
        }
        return Kind(a == AccessType::Unknown || b == AccessType::Unknown ? AccessType::Unknown
                                                                         : AccessType::Double);
    }
    // + - *: dates move by days, and two dates differ by a number of days
    const bool dateLeft = a == AccessType::DateTime;
    const bool dateRight = b == AccessType::DateTime;
    if ((dateLeft || dateRight) && op != "*") {
        if (dateLeft && dateRight) {
            return Kind(op == "-" ? AccessType::Double : AccessType::DateTime);
        }
        if (!IsNumericKind(dateLeft ? b : a)) {
            return {};
        }
        // a number less a date is a number of days
        return Kind(op == "-" && dateRight ? AccessType::Double : AccessType::DateTime);
    }
    if (IsNumericKind(a) && IsNumericKind(b)) {
        return Kind(WidenNumeric(a, b));
    }
    if (op == "+" && IsTextKind(a) && IsTextKind(b)) {
        return Kind(a == AccessType::Memo || b == AccessType::Memo ? AccessType::Memo
                                                                   : AccessType::Text);
    }
    return {};
}

ColumnType CommonType(const ColumnType& a, const ColumnType& b) {
    if (a.type == b.type) {
        ColumnType common = a;
        common.size = a.size >= b.size ? a.size : b.size;
        common.autoNumber = a.autoNumber && b.autoNumber;
        return common;
    }
    if (IsNumericKind(a.type) && IsNumericKind(b.type)) {
        return Kind(WidenNumeric(a.type, b.type));
    }
    if (IsTextKind(a.type) && IsTextKind(b.type)) {
        return Kind(AccessType::Memo);
    }
    return {};
}

}  // namespace quillmar::driver
