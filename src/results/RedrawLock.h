#pragma once

#include "platform/grid/CGXGridParam.h"

// Holds the parameter object's redraw-suppression flag raised for its lifetime and puts back the
// value it had, so that one repaint follows a change of many rows.
class RedrawLock {
  public:
    explicit RedrawLock(CGXGridParam& param)
        : m_param(param), m_previous(param.m_bRedrawSuppressed) {
        m_param.m_bRedrawSuppressed = TRUE;
    }
    ~RedrawLock() { m_param.m_bRedrawSuppressed = m_previous; }
    RedrawLock(const RedrawLock&) = delete;
    RedrawLock& operator=(const RedrawLock&) = delete;

  private:
    CGXGridParam& m_param;
    BOOL m_previous;
};
