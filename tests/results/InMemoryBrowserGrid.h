#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "results/CGXBrowserGrid.h"

// A data source layer of the tests' own over records held in memory: records are reached block by
// block, as an outside source that is read forward, and the count is final once the last block is
// reached. Rows inserted into or removed from the grid change the count it shows, as a source
// that gains or loses records would.
class InMemoryBrowserGrid : public CGXBrowserGrid {
  public:
    // Record r's field f holds "r<r>f<f>".
    static CString FieldText(int record, int field) {
        // Appended piece by piece: GCC 12 at -O3 misreads a literal + string concatenation as an
        // overlapping copy (-Wrestrict).
        CString text(1, 'r');
        text.append(std::to_string(record)).append(1, 'f').append(std::to_string(field));
        return text;
    }

    InMemoryBrowserGrid(int records, int fields, LONG blockSize)
        : m_fields(fields), m_blockSize(blockSize) {
        for (int r = 0; r < records; ++r) {
            std::vector<CString> record;
            for (int f = 0; f < fields; ++f) {
                record.push_back(FieldText(r, f));
            }
            m_records.push_back(std::move(record));
        }
    }

    void PrepareGrid() override {
        if (GetParam() == nullptr) {
            auto param = std::make_unique<CGXBrowseParam>();
            param->SetRecordCount(RecordCount::Unknown, -1);
            SetParam(std::move(param));
        }
        CGXBrowserGrid::PrepareGrid();
        SetUpBrowsing();
        SetColumnCount(static_cast<ROWCOL>(m_fields), kRedrawNone);
        GetBrowseParam()->m_nSourceFieldCount = static_cast<short>(m_fields);
        for (int f = 0; f < m_fields; ++f) {
            SetCellValue(0, static_cast<ROWCOL>(f + 1), CString("field").append(std::to_string(f)),
                         kRedrawNone);
        }
        if (m_records.empty()) {
            GetBrowseParam()->SetRecordCount(RecordCount::Final, -1);
        }
        ReachRowsUpTo(FixedHeaderRows() + 2, 0);
    }

    void ReachRowsUpTo(ROWCOL row, ROWCOL) override {
        CGXBrowseParam* param = GetBrowseParam();
        if (param == nullptr || param->IsRecordCountFinal()) {
            return;
        }
        const auto size = static_cast<std::int64_t>(m_records.size());
        std::int64_t target = row >= 0x7FFFFFFF ? size : RecordIndexOfRow(row);
        if (target <= param->LastSeenRecord()) {
            return;
        }
        ROWCOL firstNewRow = FixedHeaderRows() + static_cast<ROWCOL>(param->LastSeenRecord() + 1);
        std::int64_t last = std::min(m_blockSize * (target / m_blockSize + 1) - 1, size - 1);
        param->SetRecordCount(last + 1 >= size ? RecordCount::Final : RecordCount::Partial,
                              static_cast<LONG>(last));
        ++reaches;
        RowsAddedFrom(firstNewRow);
    }

    LONG KnownRecordCount() override {
        CGXBrowseParam* param = GetBrowseParam();
        if (param == nullptr || !param->IsRecordCountFinal()) {
            return kUnknownCount;
        }
        return param->LastSeenRecord() + 1 + m_rowDelta;
    }

    BOOL RecordExistsAtRow(ROWCOL row) override {
        LONG index = RecordIndexOfRow(row);
        CGXBrowseParam* param = GetBrowseParam();
        return param != nullptr && index >= 0 && index <= param->LastSeenRecord() &&
               index < static_cast<LONG>(m_records.size());
    }

    BOOL LoadCellFromRecord(ROWCOL row, ROWCOL column, CGXStyle& style,
                            const CString* pendingText) override {
        ++loads;
        if (pendingText != nullptr || row <= FixedHeaderRows() || !RecordExistsAtRow(row)) {
            return FALSE;
        }
        short field = FieldIndexOfColumn(column);
        if (field < 0 || field >= m_fields) {
            return FALSE;
        }
        style.SetValue(m_records[static_cast<std::size_t>(RecordIndexOfRow(row))]
                                [static_cast<std::size_t>(field)]);
        return TRUE;
    }

    BOOL InsertDataRows(ROWCOL row, ROWCOL count, BOOL updateDisplay) override {
        BOOL done = CGXBrowserGrid::InsertDataRows(row, count, updateDisplay);
        if (done) {
            m_rowDelta += static_cast<LONG>(count);
        }
        return done;
    }

    BOOL RemoveDataRows(ROWCOL first, ROWCOL last, BOOL updateDisplay) override {
        ROWCOL end = std::min(last, CurrentRowCount());
        BOOL done = CGXBrowserGrid::RemoveDataRows(first, last, updateDisplay);
        if (done) {
            m_rowDelta -= static_cast<LONG>(end - first + 1);
        }
        return done;
    }

    int reaches = 0;
    int loads = 0;

  private:
    std::vector<std::vector<CString>> m_records;
    int m_fields;
    std::int64_t m_blockSize;
    LONG m_rowDelta = 0;
};
