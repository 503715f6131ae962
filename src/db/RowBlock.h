#pragma once

#include "db/Odbc.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "db/BoundField.h"

// Rows fetched from a driver many at a time: each bound field's column is bound with SQLBindCol to
// a row array (row-wise binding, one slot and one length indicator per field in every row), so that
// one SQLFetch or SQLFetchScroll hands over a whole block of rows. One spare row lies past the
// block, for a fetch of a single row that must leave the block as it is.
//
// The C types are those the recordset reads each kind in with SQLGetData: texts and integers as
// SQL_C_CHAR, binaries as SQL_C_BINARY, the rest in their own C types.
class RowBlock {
  public:
    // Binds the fields to a block of at most `rows` rows (fewer where the rows would take more
    // than kMostBytes). FALSE, with nothing bound, when the driver does not take a row array of
    // that size.
    bool Bind(SQLHSTMT statement, const std::vector<BoundField>& fields, std::size_t rows);
    // Takes the bindings and the row array off the statement and frees the block.
    void Unbind(SQLHSTMT statement);
    bool IsBound() const { return m_rows != 0; }
    std::size_t Rows() const { return m_rows; }
    // The rows the last fetch of a block handed over.
    std::size_t Fetched() const { return static_cast<std::size_t>(m_fetched); }
    // Before a fetch: no rows handed over (and none of the aimed rows' statuses set), so that a
    // driver that fails without saying how many it fetched leaves none.
    void ForgetFetched();
    // Points the next fetch at `rows` rows of the block from row `first` on (first + rows at most
    // Rows()); after Bind and UseBlock a fetch fills the whole block. Status and Slot count rows
    // from the block's first row either way.
    void Aim(SQLHSTMT statement, std::size_t first, std::size_t rows);
    std::size_t AimedRows() const { return m_aimRows; }

    // The bytes and the length indicator of one field's value in one row of the block; read for
    // every value of every row, so defined here to be inlined.
    const char* Slot(std::size_t row, std::size_t field) const {
        return RowStart(row) + m_slotOffsets[field];
    }
    SQLLEN Indicator(std::size_t row, std::size_t field) const {
        SQLLEN indicator = 0;
        std::memcpy(&indicator, RowStart(row) + m_indicatorOffsets[field], sizeof indicator);
        return indicator;
    }
    std::size_t SlotBytes(std::size_t field) const { return m_slotBytes[field]; }
    SQLUSMALLINT Status(std::size_t row) const { return m_status[row]; }

    // Points the bindings at the spare row and asks for one row per fetch, or back at the block.
    void UseSpareRow(SQLHSTMT statement);
    void UseBlock(SQLHSTMT statement);

    // The slot a field of this kind is bound to, in bytes; its first piece sizes texts and
    // binaries.
    static std::size_t SlotBytesFor(const BoundField& field);

    static constexpr std::size_t kMostBytes = 8 * 1024 * 1024;

  private:
    const char* RowStart(std::size_t row) const {
        return reinterpret_cast<const char*>(m_storage.data()) + row * m_rowBytes;
    }
    SQLRETURN BindColumns(SQLHSTMT statement, const std::vector<BoundField>& fields);

    std::vector<std::uint64_t> m_storage;  // the rows and the spare row, 8-byte aligned
    std::vector<std::size_t> m_slotOffsets;
    std::vector<std::size_t> m_indicatorOffsets;
    std::vector<std::size_t> m_slotBytes;
    std::vector<SQLUSMALLINT> m_status;
    std::size_t m_rowBytes = 0;
    std::size_t m_rows = 0;
    SQLULEN m_fetched = 0;
    SQLULEN m_spareOffset = 0;  // the bind offset: the spare row's, or the aimed first row's
    std::size_t m_aimFirst = 0;
    std::size_t m_aimRows = 0;
    SQLULEN m_spareFetched = 0;
    SQLUSMALLINT m_spareStatus = 0;
};
