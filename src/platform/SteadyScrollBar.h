#pragma once

#include <QRect>
#include <QScrollBar>

// A scroll bar that its owner can hold still for the length of an operation: changes of its range,
// value or steps meanwhile are repainted once the hold ends, and only when they show. In a long
// text a line more or less moves the slider by less than a pixel, yet Qt's scroll bar repaints
// itself, and the window behind it, at each of the several changes one keystroke makes to it: the
// most costly part of a keystroke that makes or joins a line.
class SteadyScrollBar : public QScrollBar {
  public:
    SteadyScrollBar(Qt::Orientation orientation, QWidget* parent);

    void Hold() { ++m_holds; }
    void Release();

  protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // What the style draws from the range and the value: the slider, and the arrows that are
    // greyed at either end.
    struct Look {
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look CurrentLook() const;

    int m_holds = 0;
    bool m_changedWhileHeld = false;
    Look m_painted;
    bool m_hasPainted = false;
};
