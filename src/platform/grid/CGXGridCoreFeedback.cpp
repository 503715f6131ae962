#include "platform/grid/CGXGridCore.h"

#include <utility>

#include "platform/grid/CGXGridHost.h"

// ---- Feedback for the user ----

void CGXGridCore::SetWarningText(const CString& text) {
    m_warningText = text;
    if (m_pHost != nullptr && !text.empty()) {
        m_pHost->WarningPending();
    }
}

CString CGXGridCore::TakeWarningText() {
    return std::exchange(m_warningText, CString());
}

void CGXGridCore::BeginWaitCursor() {
    if (m_nWaitCursor++ == 0 && m_pHost != nullptr) {
        m_pHost->BeginWaitCursor();
    }
}

void CGXGridCore::EndWaitCursor() {
    if (m_nWaitCursor > 0 && --m_nWaitCursor == 0 && m_pHost != nullptr) {
        m_pHost->EndWaitCursor();
    }
}

void CGXGridCore::CancelMouseMode() {
    m_mouseSelecting = FALSE;
    if (std::exchange(m_movingColumns, FALSE)) {
        m_moveTarget = kNoRowCol;
        RepaintGrid(kRedrawInvalidate, FALSE);
    }
    if (m_pHost != nullptr) {
        m_pHost->CancelMouseMode();
    }
}

BOOL CGXGridCore::HasMouseCapture() const {
    return m_pHost != nullptr && m_pHost->HasMouseCapture();
}

void CGXGridCore::Beep() {
    if (m_pHost != nullptr) {
        m_pHost->Beep();
    }
}

CGXProgressDisplay* CGXGridCore::ProgressDisplay() const {
    if (m_pProgress != nullptr) {
        return m_pProgress;
    }
    return m_pHost != nullptr ? m_pHost->ProgressDisplay() : nullptr;
}
