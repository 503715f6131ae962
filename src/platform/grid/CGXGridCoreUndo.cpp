#include "platform/grid/CGXGridCore.h"

#include <utility>

#include "platform/grid/CGXUndoRecord.h"

// ---- Undo ----

BOOL CGXGridCore::IsUndoEnabled() const {
    return Param().m_bUndoEnabled;
}

void CGXGridCore::EnableUndo(BOOL enable) {
    Param().m_bUndoEnabled = enable;
    if (!enable) {
        EmptyUndoList();
        EmptyRedoList();
    }
}

BOOL CGXGridCore::SuspendUndoRecording(BOOL suspend) {
    BOOL previous = Param().m_bUndoSuspended;
    Param().m_bUndoSuspended = suspend;
    return previous;
}

BOOL CGXGridCore::IsRecordingUndo() const {
    return Param().m_bUndoEnabled && !Param().m_bUndoSuspended;
}

void CGXGridCore::RecordUndo(std::unique_ptr<CGXUndoRecord> record, int commandType) {
    if (!record || !IsRecordingUndo()) {
        return;
    }
    CGXGridParam& param = Param();
    if (commandType == kCommandUndo) {
        param.m_redoList.push_back(std::move(record));
        return;
    }
    if (commandType == kCommandDo && !m_openGroups.empty()) {
        m_openGroups.back()->Add(std::move(record));
        return;
    }
    if (commandType == kCommandDo) {
        param.m_redoList.clear();
    }
    param.m_undoList.push_back(std::move(record));
    while (param.m_undoList.size() > param.m_nUndoLimit) {
        param.m_undoList.pop_front();
    }
}

size_t CGXGridCore::UndoListSize() const {
    return Param().m_undoList.size();
}

size_t CGXGridCore::RedoListSize() const {
    return Param().m_redoList.size();
}

void CGXGridCore::EmptyUndoList() {
    Param().m_undoList.clear();
}

void CGXGridCore::EmptyRedoList() {
    Param().m_redoList.clear();
}

void CGXGridCore::BeginUndoGroup(const CString& description) {
    m_openGroups.push_back(std::make_unique<CGXUndoGroup>(description));
}

void CGXGridCore::EndUndoGroup() {
    if (m_openGroups.empty()) {
        return;
    }
    std::unique_ptr<CGXUndoGroup> group = std::move(m_openGroups.back());
    m_openGroups.pop_back();
    if (group->IsEmpty()) {
        return;
    }
    if (!m_openGroups.empty()) {
        m_openGroups.back()->Add(std::move(group));
        return;
    }
    RecordUndo(std::move(group), kCommandRedo);
    Param().m_redoList.clear();
}

void CGXGridCore::RollbackUndoGroup() {
    while (!m_openGroups.empty()) {
        std::unique_ptr<CGXUndoGroup> group = std::move(m_openGroups.back());
        m_openGroups.pop_back();
        group->Rollback(*this);
    }
    RepaintGrid();
}

BOOL CGXGridCore::UndoLastChange() {
    CGXGridParam& param = Param();
    if (!m_openGroups.empty() || param.m_undoList.empty()) {
        return FALSE;
    }
    std::unique_ptr<CGXUndoRecord> record = std::move(param.m_undoList.back());
    param.m_undoList.pop_back();
    if (std::unique_ptr<CGXUndoRecord> redo = record->Apply(*this, kCommandUndo)) {
        param.m_redoList.push_back(std::move(redo));
    }
    return TRUE;
}

BOOL CGXGridCore::CanUndo() const {
    return IsUndoEnabled() && m_openGroups.empty() && !Param().m_undoList.empty();
}

BOOL CGXGridCore::CanRedo() const {
    return IsUndoEnabled() && m_openGroups.empty() && !Param().m_redoList.empty();
}

BOOL CGXGridCore::RedoLastChange() {
    CGXGridParam& param = Param();
    if (!m_openGroups.empty() || param.m_redoList.empty()) {
        return FALSE;
    }
    std::unique_ptr<CGXUndoRecord> record = std::move(param.m_redoList.back());
    param.m_redoList.pop_back();
    if (std::unique_ptr<CGXUndoRecord> undo = record->Apply(*this, kCommandRedo)) {
        param.m_undoList.push_back(std::move(undo));
    }
    return TRUE;
}
