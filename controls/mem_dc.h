// Off-screen drawing: a control paints a whole frame into an image and copies it to
// the screen in one step, so a repaint never shows a half-drawn state.
#pragma once

#include <QImage>
#include <QPainter>
#include <QWidget>

class CMemDC {
public:
    // A buffer of the widget's size, filled with `background`.
    CMemDC(QWidget* target, const QColor& background)
        : target(target), buffer(target->size(), QImage::Format_RGB32) {
        buffer.fill(background);
    }
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    QImage& image() { return buffer; }

    // Copies the finished frame; call from the widget's paint event.
    void copy_to_screen() {
        QPainter screen(target);
        screen.drawImage(0, 0, buffer);
    }

private:
    QWidget* target;
    QImage buffer;
};
