#include "platform/SteadyScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

SteadyScrollBar::SteadyScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

void SteadyScrollBar::Release() {
    if (m_holds == 0 || --m_holds > 0 || !m_changedWhileHeld) {
        return;
    }
    m_changedWhileHeld = false;
    if (!m_hasPainted || CurrentLook() != m_painted) {
        QScrollBar::sliderChange(SliderValueChange);
    }
}

void SteadyScrollBar::sliderChange(SliderChange change) {
    if (m_holds > 0 && change != SliderOrientationChange) {
        m_changedWhileHeld = true;
        return;
    }
    QScrollBar::sliderChange(change);
}

void SteadyScrollBar::paintEvent(QPaintEvent* event) {
    QScrollBar::paintEvent(event);
    m_painted = CurrentLook();
    m_hasPainted = true;
}

SteadyScrollBar::Look SteadyScrollBar::CurrentLook() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
        value() == minimum(), value() == maximum()};
}
