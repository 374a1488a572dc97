/*
 * Uses the platform's system move when it accepts one; otherwise it keeps the grab point and
 * follows mouse moves until a left-button release.
 */
#include "controls/window_drag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

void CWindowDrag::start(const QPoint& point) {
    if (window_->windowHandle() && window_->windowHandle()->startSystemMove()) return;
    dragging_ = true;
    grab_ = point;
}

bool CWindowDrag::mouse_move(const QMouseEvent* event) {
    if (!dragging_) return false;
    // move() places the frame, so the client area's offset inside the frame is taken off.
    window_->move(event->globalPosition().toPoint() - grab_ -
                  (window_->geometry().topLeft() - window_->frameGeometry().topLeft()));
    return true;
}

bool CWindowDrag::mouse_release(const QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) return false;
    dragging_ = false;
    return true;
}
