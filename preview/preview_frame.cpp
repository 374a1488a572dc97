#include "preview/preview_frame.h"

#include <QPainter>

CPreviewFrame::CPreviewFrame(QWidget* parent) : QFrame(parent) {}

void CPreviewFrame::draw_still(const std::string& still) {
    file = still;
    repaint();
}

void CPreviewFrame::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!file.empty()) {
        const QImage picture(QString::fromStdString(file));
        if (!picture.isNull()) {
            // Stretched, not letter-boxed: the still is always 320 x 240.
            shown = picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            ++draw_count;
        }
    }
    if (!shown.isNull()) {
        QPainter painter(this);
        painter.drawImage(0, 0, shown);
    }
}
