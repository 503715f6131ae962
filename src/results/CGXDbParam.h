#pragma once

#include <memory>

#include "db/CTransaction.h"
#include "results/CGXBrowseParam.h"
#include "results/ColumnInfo.h"

// The ODBC grid's parameter object: the browse parameters, the ids of the base styles of the
// field kinds, the per-column information and the depth of undo groups mapped onto a transaction.
class CGXDbParam : public CGXBrowseParam {
  public:
    static constexpr WORD kVersion = 1;

    // Numbers of the names of the registered base styles.
    static constexpr WORD kBooleanStyleName = 52771;
    static constexpr WORD kNumericStyleName = 52772;
    static constexpr WORD kDateStyleName = 52774;
    static constexpr WORD kTextStyleName = 52775;
    static constexpr WORD kBinaryStyleName = 52776;
    static constexpr WORD kDeletedRowStyleName = 52779;

    CGXDbParam();
    ~CGXDbParam() override;

    std::string ClassName() const override { return "CGXDbParam"; }
    // The browse parameters' stored form, a 16-bit version and the column map. After reading,
    // the style ids are looked up again by their names. A version above kVersion throws
    // CGXArchiveException(badSchema).
    void Serialize(CGXArchive& archive) override;
    // The browse parameters, then the long-binary option and the style ids.
    void CopyFrom(const CGXGridParam& other) override;

    // Looks the six style ids up in the styles map by the numbers of their names.
    void FindStyleIds();

    WORD m_wBooleanStyle = 0;
    WORD m_wNumericStyle = 0;
    WORD m_wDateStyle = 0;
    WORD m_wTextStyle = 0;
    WORD m_wBinaryStyle = 0;
    WORD m_wDeletedRowStyle = 0;
    // Long binary fields are shown and stored as text.
    BOOL m_bLongBinaryAsText = TRUE;
    // The nesting depth of undo groups mapped onto a database transaction, and that transaction
    // while the outermost group is open (none when the session has no transactions).
    LONG m_nTransactionDepth = 0;
    std::unique_ptr<CTransaction> m_pUndoGroupTransaction;
    // One entry per bound field of the recordset, in field order.
    std::unique_ptr<ColumnInfo[]> m_pColumnInfo;
    LONG m_nColumnInfoCount = 0;
};
