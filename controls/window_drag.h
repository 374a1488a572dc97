// Moving a frameless-looking window by dragging its empty surface: the system move where
// the platform offers one, else the window follows the mouse from where it was grabbed.
#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

class CWindowDrag {
public:
    explicit CWindowDrag(QWidget* window) : window_(window) {}

    // A press at point (window coordinates) on the surface starts a drag.
    void start(const QPoint& point);
    // True when the event belonged to a drag (the window moved or the drag ended).
    bool mouse_move(const QMouseEvent* event);
    bool mouse_release(const QMouseEvent* event);

private:
    QWidget* window_;
    bool dragging_ = false;
    QPoint grab_;
};
