#pragma once

#include <memory>

#include "platform/grid/CGXGridParam.h"
#include "platform/grid/CGXStyle.h"
#include "results/FieldEdit.h"
#include "results/PositionMap.h"

// What the grid knows of the number of records in its data source.
enum class RecordCount {
    // No record reached yet, and the end not met.
    Unknown,
    // Records reached up to LastSeenRecord; more may follow.
    Partial,
    // The end was met: LastSeenRecord + 1 is the count.
    Final,
};

// The browse grid's parameter object: what the grid knows of the records of its data source
// (how far it has read, whether the count is final), the row and column maps, the record being
// edited and the browse options. Shared like the grid's own parameters.
class CGXBrowseParam : public CGXGridParam {
  public:
    // The version of the stored form that Serialize writes.
    static constexpr WORD kVersion = 2;

    CGXBrowseParam();
    ~CGXBrowseParam() override;

    std::string ClassName() const override { return "CGXBrowseParam"; }
    // The grid's stored form, a 16-bit version, whether the browse set-up has run (one byte),
    // then the stored object. A version above kVersion throws CGXArchiveException(badSchema).
    void Serialize(CGXArchive& archive) override;
    // The grid's parameters, then only the browse options (not the state of the records).
    void CopyFrom(const CGXGridParam& other) override;

    // How far the records have been read: the state and the index of the last record reached
    // (from 0; -1 none). The grid's own store holds all its records: Final by default.
    void SetRecordCount(RecordCount count, LONG lastSeenRecord);
    BOOL IsRecordCountFinal() const { return m_recordCount == RecordCount::Final; }
    LONG LastSeenRecord() const { return m_nLastSeenRecord; }

    // Makes the edit buffer anew: one unchanged entry per field and column, and one more.
    void ResetEditBuffer(ROWCOL columnCount);
    // The buffer entry of a field (0 or more); the buffer grows, keeping its entries, when the
    // field lies beyond it.
    FieldEdit& EditEntry(short field);

    // Paste goes through the grid's range paste (else only text into the current cell).
    BOOL m_bPasteRanges = FALSE;
    // Data cells may keep styles and values in the grid's own cell store.
    BOOL m_bStoreCellsInGrid = FALSE;
    // The widest column, in characters, that a data source layer gives when it builds columns.
    LONG m_nMaxColumnChars = 255;
    // New records may be appended: the append row is shown.
    BOOL m_bAllowNewRecords = TRUE;
    // The record is written as soon as the current cell's value has been stored.
    BOOL m_bSavePending = FALSE;
    // The record is written after every stored change.
    BOOL m_bSaveEachChange = FALSE;
    BOOL m_bBrowseSetUpDone = FALSE;
    // Row r shows record RecordOfRow(r); column c field FieldOfColumn(c).
    PositionMap m_rowToRecord;
    PositionMap m_columnToField;
    // The pending values of the record being edited, by field index.
    std::unique_ptr<FieldEdit[]> m_pEditBuffer;
    LONG m_nEditBufferSize = 0;
    // The number of fields of the source; the least size of the edit buffer.
    short m_nSourceFieldCount = 0;
    // 0 browsing, 1 editing an existing record, 2 adding a new record.
    int m_nEditMode = 0;
    // The row of the current record; follows the current cell's row.
    ROWCOL m_nCurrentRecordRow = 0;
    // A style the data source layer keeps for reuse.
    std::unique_ptr<CGXStyle> m_pCachedStyle;
    // Records a data source layer fetches at a time; set and read only by that layer.
    LONG m_nFetchBlockSize = 0;
    // Moves over more records than this show the wait cursor.
    LONG m_nWaitCursorThreshold = 0x7FFFFFFF;
    // An optional object stored with the parameters.
    std::unique_ptr<CGXObject> m_pStoredObject;

  private:
    RecordCount m_recordCount = RecordCount::Final;
    LONG m_nLastSeenRecord = -1;
};
