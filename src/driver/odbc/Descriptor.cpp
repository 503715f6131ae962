#include "driver/odbc/Descriptor.h"

#include <cstring>

#include "driver/odbc/Statement.h"

namespace quillmar::driver {

namespace {

template <typename T>
void Store(SQLPOINTER out, T value) {
    if (out == nullptr) {
        throw DriverError("HY009", "Invalid use of null pointer");
    }
    std::memcpy(out, &value, sizeof value);
}

// The width of a numeric descriptor field as ODBC defines it.
enum class Width { Small, Integer, Length, Pointer };

Width WidthOf(SQLSMALLINT field) {
    switch (field) {
        case SQL_DESC_ARRAY_SIZE:
        case SQL_DESC_LENGTH:
        case SQL_DESC_OCTET_LENGTH:
        case SQL_DESC_DISPLAY_SIZE:
            return Width::Length;
        case SQL_DESC_BIND_TYPE:
        case SQL_DESC_AUTO_UNIQUE_VALUE:
        case SQL_DESC_CASE_SENSITIVE:
        case SQL_DESC_NUM_PREC_RADIX:
            return Width::Integer;
        case SQL_DESC_BIND_OFFSET_PTR:
        case SQL_DESC_ARRAY_STATUS_PTR:
        case SQL_DESC_ROWS_PROCESSED_PTR:
        case SQL_DESC_DATA_PTR:
        case SQL_DESC_INDICATOR_PTR:
        case SQL_DESC_OCTET_LENGTH_PTR:
            return Width::Pointer;
        default:
            return Width::Small;
    }
}

void StoreNumber(SQLPOINTER out, SQLSMALLINT field, SQLLEN value) {
    switch (WidthOf(field)) {
        case Width::Small:
            Store(out, static_cast<SQLSMALLINT>(value));
            break;
        case Width::Integer:
            Store(out, static_cast<SQLINTEGER>(value));
            break;
        case Width::Length:
        case Width::Pointer:
            Store(out, value);
            break;
    }
}

SQLLEN Number(SQLPOINTER value) {
    return reinterpret_cast<SQLLEN>(value);
}

}  // namespace

DescriptorRecord& Descriptor::Record(SQLSMALLINT number) {
    if (number < 1) {
        throw DriverError("07009", "Invalid descriptor index " + std::to_string(number));
    }
    if (static_cast<std::size_t>(number) > m_records.size()) {
        m_records.resize(static_cast<std::size_t>(number));
    }
    return m_records[static_cast<std::size_t>(number) - 1];
}

const DescriptorRecord* Descriptor::FindRecord(SQLSMALLINT number) const {
    if (number < 1 || static_cast<std::size_t>(number) > m_records.size()) {
        return nullptr;
    }
    return &m_records[static_cast<std::size_t>(number) - 1];
}

SQLSMALLINT Descriptor::Count() const {
    if (m_role == Role::ImplementationRow) {
        return m_owner.ResultColumnCount();
    }
    if (!IsApplication()) {
        return 0;
    }
    // The count is the highest bound record.
    for (std::size_t i = m_records.size(); i > 0; --i) {
        if (m_records[i - 1].IsBound()) {
            return static_cast<SQLSMALLINT>(i);
        }
    }
    return 0;
}

void Descriptor::GetField(SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value) const {
    switch (field) {
        case SQL_DESC_COUNT:
            Store(value, Count());
            return;
        case SQL_DESC_ALLOC_TYPE:
            Store(value, static_cast<SQLSMALLINT>(SQL_DESC_ALLOC_AUTO));
            return;
        case SQL_DESC_ARRAY_SIZE:
            Store(value, arraySize);
            return;
        case SQL_DESC_BIND_TYPE:
            Store(value, static_cast<SQLINTEGER>(bindType));
            return;
        case SQL_DESC_BIND_OFFSET_PTR:
            Store(value, bindOffset);
            return;
        case SQL_DESC_ARRAY_STATUS_PTR:
            Store(value, arrayStatus);
            return;
        case SQL_DESC_ROWS_PROCESSED_PTR:
            Store(value, rowsProcessed);
            return;
        default:
            break;
    }
    if (m_role == Role::ImplementationRow) {
        const AttributeValue attribute = m_owner.ColumnAttributeOf(record, field);
        if (attribute.IsText()) {
            throw DriverError("HY091", "Descriptor field " + std::to_string(field) +
                                           " is a text: read it with SQLColAttribute");
        }
        StoreNumber(value, field, attribute.number);
        return;
    }
    if (!IsApplication()) {
        throw DriverError("07009", "The parameter descriptors hold no records");
    }
    const DescriptorRecord* found = FindRecord(record);
    const DescriptorRecord empty;
    const DescriptorRecord& r = found != nullptr ? *found : empty;
    switch (field) {
        case SQL_DESC_TYPE:
        case SQL_DESC_CONCISE_TYPE:
            Store(value, r.cType);
            return;
        case SQL_DESC_DATA_PTR:
            Store(value, r.data);
            return;
        case SQL_DESC_INDICATOR_PTR:
            Store(value, r.indicator);
            return;
        case SQL_DESC_OCTET_LENGTH_PTR:
            Store(value, r.octetLength);
            return;
        case SQL_DESC_OCTET_LENGTH:
        case SQL_DESC_LENGTH:
            Store(value, r.bufferLength);
            return;
        case SQL_DESC_PRECISION:
            Store(value, r.precision);
            return;
        case SQL_DESC_SCALE:
            Store(value, r.scale);
            return;
        default:
            throw DriverError("HY091",
                              "Invalid descriptor field identifier " + std::to_string(field));
    }
}

void Descriptor::SetField(SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value) {
    switch (field) {
        case SQL_DESC_ARRAY_SIZE:
            if (Number(value) < 1) {
                throw DriverError("HY024",
                                  "Invalid attribute value: the array size must be 1 or more");
            }
            arraySize = static_cast<SQLULEN>(Number(value));
            return;
        case SQL_DESC_BIND_TYPE:
            bindType = static_cast<SQLULEN>(Number(value));
            return;
        case SQL_DESC_BIND_OFFSET_PTR:
            bindOffset = static_cast<SQLLEN*>(value);
            return;
        case SQL_DESC_ARRAY_STATUS_PTR:
            arrayStatus = static_cast<SQLUSMALLINT*>(value);
            return;
        case SQL_DESC_ROWS_PROCESSED_PTR:
            rowsProcessed = static_cast<SQLULEN*>(value);
            return;
        default:
            break;
    }
    if (m_role != Role::ApplicationRow) {
        throw DriverError("HY016", "Cannot modify an implementation row descriptor");
    }
    DescriptorRecord& r = Record(record);
    switch (field) {
        case SQL_DESC_TYPE:
        case SQL_DESC_CONCISE_TYPE:
            r.cType = static_cast<SQLSMALLINT>(Number(value));
            return;
        case SQL_DESC_DATA_PTR:
            r.data = value;
            return;
        case SQL_DESC_INDICATOR_PTR:
            r.indicator = static_cast<SQLLEN*>(value);
            return;
        case SQL_DESC_OCTET_LENGTH_PTR:
            r.octetLength = static_cast<SQLLEN*>(value);
            return;
        case SQL_DESC_OCTET_LENGTH:
        case SQL_DESC_LENGTH:
            r.bufferLength = Number(value);
            return;
        case SQL_DESC_PRECISION:
            r.precision = static_cast<SQLSMALLINT>(Number(value));
            return;
        case SQL_DESC_SCALE:
            r.scale = static_cast<SQLSMALLINT>(Number(value));
            return;
        default:
            throw DriverError("HY091",
                              "Invalid descriptor field identifier " + std::to_string(field));
    }
}

}  // namespace quillmar::driver
