#include "platform/grid/CGXGridCore.h"

#include <utility>

#include "platform/grid/CGXCheckBoxControl.h"
#include "platform/grid/CGXEditControl.h"
#include "platform/grid/CGXGridHost.h"
#include "platform/grid/CGXHeaderControl.h"

// ---- Initialisation and the parameter object ----

CGXGridCore::CGXGridCore()
    : m_gridLines(GridKit::CurrentGridLineSettings()),
      m_styleCache(std::make_unique<StyleCache>()) {}

CGXGridCore::~CGXGridCore() {
    if (m_pHost != nullptr) {
        if (m_nWaitCursor > 0) {
            m_pHost->EndWaitCursor();
        }
        m_pHost->CoreDestroyed();
    }
}

CGXGridParam& CGXGridCore::EnsureParam() const {
    if (m_pParam == nullptr) {
        m_ownedParam = std::make_unique<CGXGridParam>();
        m_pParam = m_ownedParam.get();
    }
    if (!m_pParam->m_pStylesMap) {
        m_pParam->m_pStylesMap =
            std::make_unique<CGXStylesMap>(m_gridLines.mode == 1 && m_gridLines.borderlessHeaders);
    }
    return *m_pParam;
}

void CGXGridCore::PrepareGrid() {
    CGXGridParam& param = EnsureParam();
    RegisterKitControls();
    m_bInitialized = TRUE;
    m_topRow = FirstScrollRow();
    m_leftColumn = FirstScrollColumn();
    if (param.m_bPlaceCurrentCellAtInit && param.m_nRememberedRow != kNoRowCol &&
        param.m_nRememberedColumn != kNoRowCol) {
        PlaceCurrentCell(param.m_nRememberedRow, param.m_nRememberedColumn, kRedrawNone);
    }
    param.m_bInitialized = TRUE;
    NotifyScrollbars();
}

void CGXGridCore::RegisterKitControls() {
    if (!m_controls.count(kControlText)) {
        RegisterControl(kControlText, std::make_unique<CGXEditControl>(*this));
    }
    if (!m_controls.count(kControlCheckBox3d)) {
        RegisterControl(kControlCheckBox3d, std::make_unique<CGXCheckBoxControl>(*this));
    }
    if (!m_controls.count(kControlHeader)) {
        RegisterControl(kControlHeader, std::make_unique<CGXHeaderControl>(*this));
    }
}

void CGXGridCore::SetParam(std::unique_ptr<CGXGridParam> param) {
    m_ownedParam = std::move(param);
    m_pParam = m_ownedParam.get();
    InvalidateStyleCache();
}

void CGXGridCore::SetSharedParam(CGXGridParam* param) {
    if (m_ownedParam && m_ownedParam.get() != param) {
        m_ownedParam.reset();
    }
    m_pParam = param;
    InvalidateStyleCache();
}

// ---- Cell controls ----

void CGXGridCore::RegisterControl(WORD id, std::unique_ptr<CGXControl> control) {
    m_controls[id] = std::move(control);
}

CGXControl* CGXGridCore::GetRegisteredControl(WORD id) const {
    auto found = m_controls.find(id);
    return found != m_controls.end() ? found->second.get() : nullptr;
}

// ---- The window ----

void CGXGridCore::SetHost(CGXGridHost* host) {
    if (host == m_pHost) {
        return;
    }
    CGXGridHost* previous = std::exchange(m_pHost, host);
    if (previous != nullptr) {
        if (m_nWaitCursor > 0) {
            previous->EndWaitCursor();
        }
        previous->CoreDestroyed();
    }
    if (m_pHost != nullptr) {
        if (m_nWaitCursor > 0) {
            m_pHost->BeginWaitCursor();
        }
        m_pHost->ApplyScrollbarMode(kHorizontalBar, m_scrollbarModes[kHorizontalBar]);
        m_pHost->ApplyScrollbarMode(kVerticalBar, m_scrollbarModes[kVerticalBar]);
        NotifyScrollbars();
    }
}
