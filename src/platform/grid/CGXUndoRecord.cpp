#include "platform/grid/CGXUndoRecord.h"

#include <utility>

#include "platform/grid/GridTypes.h"

CGXUndoRecord::CGXUndoRecord(CString description) : m_description(std::move(description)) {}

CGXUndoRecord::~CGXUndoRecord() = default;

CGXUndoGroup::CGXUndoGroup(CString description) : CGXUndoRecord(std::move(description)) {}

std::unique_ptr<CGXUndoRecord> CGXUndoGroup::Apply(CGXGridCore& grid, int commandType) {
    auto opposite = std::make_unique<CGXUndoGroup>(Description());
    // Changes are taken back last first; the opposite group keeps them in the order they are
    // applied again, so that it too runs last first.
    for (auto record = m_records.rbegin(); record != m_records.rend(); ++record) {
        if (std::unique_ptr<CGXUndoRecord> back = (*record)->Apply(grid, commandType)) {
            opposite->Add(std::move(back));
        }
    }
    if (opposite->IsEmpty()) {
        return nullptr;
    }
    return opposite;
}

void CGXUndoGroup::Rollback(CGXGridCore& grid) {
    for (auto record = m_records.rbegin(); record != m_records.rend(); ++record) {
        (*record)->Apply(grid, kCommandUndo);
    }
    m_records.clear();
}
