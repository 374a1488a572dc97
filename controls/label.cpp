/*
 * Draws the label's text itself: each paint fills an off-screen buffer with the button-face
 * colour, draws the text with flags chosen from the style, then copies the frame in one step. The
 * face colour is refreshed whenever the palette changes.
 */
#include "controls/label.h"

#include <QEvent>
#include <QPainter>

#include "controls/mem_dc.h"

CLabel::CLabel(QWidget* parent) : QLabel(parent) {
    text_colour = palette().color(QPalette::WindowText);
    make_face_brush();
    // Every pixel is painted, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CLabel::make_face_brush() {
    face_brush = QBrush(palette().color(QPalette::Button));
}

void CLabel::changeEvent(QEvent* event) {
    // The desktop's colours changed: the background follows the new button face.
    if (event->type() == QEvent::PaletteChange) {
        make_face_brush();
    }
    QLabel::changeEvent(event);
}

int CLabel::text_flags(const QString& text) const {
    int flags = Qt::TextExpandTabs;
    // Vertical centring overrides the static style: a one-line text is centred both ways, while
    // text with a line break is centred horizontally, top-aligned and wrapped.
    if (centre_vertically) {
        flags |= Qt::AlignHCenter;
        flags |= text.contains('\n') ? (Qt::AlignTop | Qt::TextWordWrap)
                                     : (Qt::AlignVCenter | Qt::TextSingleLine);
        return flags;
    }
    switch (static_style) {
        case StaticStyle::CENTER:
            return flags | Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
        case StaticStyle::RIGHT:
            return flags | Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap;
        case StaticStyle::LEFT_NO_WRAP:
            return flags | Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
        case StaticStyle::LEFT:
        case StaticStyle::SIMPLE:
            break;
    }
    return flags | Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
}

void CLabel::paintEvent(QPaintEvent*) {
    CMemDC mem(this, face_brush.color());
    {
        QPainter painter(&mem.image());
        painter.fillRect(rect(), face_brush);
        painter.setFont(font());
        painter.setPen(text_colour);
        const QString shown = text();
        painter.drawText(rect(), text_flags(shown), shown);
    }
    mem.copy_to_screen();
}
