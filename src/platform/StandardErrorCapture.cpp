#include "platform/StandardErrorCapture.h"

#include "platform/StandardErrorTee.h"

namespace {

thread_local StandardErrorCapture* t_innermost = nullptr;

}  // namespace

StandardErrorCapture::StandardErrorCapture()
    : m_tee(StandardErrorTee::Installed()), m_outer(t_innermost) {
    if (m_tee != nullptr) {
        m_mark = m_tee->Mark();
    }
    t_innermost = this;
}

StandardErrorCapture::~StandardErrorCapture() {
    t_innermost = m_outer;
}

std::vector<std::string> StandardErrorCapture::Lines() const {
    // The tee may have been taken away since the start.
    if (m_tee == nullptr || StandardErrorTee::Installed() != m_tee) {
        return {};
    }
    return m_tee->LinesSince(m_mark);
}

std::vector<std::string> StandardErrorCapture::InnermostLines() {
    return t_innermost != nullptr ? t_innermost->Lines() : std::vector<std::string>();
}
