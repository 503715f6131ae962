#pragma once

#include <memory>
#include <vector>

#include "platform/WinTypes.h"

class CGXGridCore;

// One change kept in the grid's undo (or redo) list. Taking it back applies the stored state and
// answers the record that makes the change again (which goes to the other list).
class CGXUndoRecord {
  public:
    explicit CGXUndoRecord(CString description = CString());
    virtual ~CGXUndoRecord();

    // Undoes the change (commandType kCommandUndo) or does it again (kCommandRedo); answers the
    // record of the opposite direction, or null when the change could not be applied.
    virtual std::unique_ptr<CGXUndoRecord> Apply(CGXGridCore& grid, int commandType) = 0;
    const CString& Description() const { return m_description; }

  private:
    CString m_description;
};

// The changes of one user action, taken back together (last change first).
class CGXUndoGroup : public CGXUndoRecord {
  public:
    explicit CGXUndoGroup(CString description);

    void Add(std::unique_ptr<CGXUndoRecord> record) { m_records.push_back(std::move(record)); }
    BOOL IsEmpty() const { return m_records.empty(); }
    size_t Count() const { return m_records.size(); }
    std::unique_ptr<CGXUndoRecord> Apply(CGXGridCore& grid, int commandType) override;
    // Takes every change of the group back, last first, and empties it.
    void Rollback(CGXGridCore& grid);

  private:
    std::vector<std::unique_ptr<CGXUndoRecord>> m_records;
};
