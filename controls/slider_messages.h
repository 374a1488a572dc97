// What the position slider tells its parent window. The events are posted, never
// sent, so each arrives in order and none is merged with another.
#pragma once

#include <QEvent>

constexpr int MSG_SLIDER_MOVING = 10449;
constexpr int MSG_SLIDER_RELEASED = 10450;

class CSliderEvent : public QEvent {
public:
    CSliderEvent(int message, int control_id, int pos)
        : QEvent(QEvent::Type(message)), control_id(control_id), pos(pos) {}

    const int control_id;
    const int pos;
};
