// Static text that draws itself off-screen, so a text that changes twice a second
// neither flickers nor leaves remains of a longer earlier text.
#pragma once

#include <QBrush>
#include <QColor>
#include <QLabel>

// The layout styles of a static text control.
enum class StaticStyle {
    LEFT,          // left-aligned, word wrap
    CENTER,        // centred, word wrap
    RIGHT,         // right-aligned, word wrap
    LEFT_NO_WRAP,  // left-aligned on one line
    SIMPLE,        // any other style: left-aligned, word wrap
};

class CLabel : public QLabel {
    Q_OBJECT
public:
    explicit CLabel(QWidget* parent = nullptr);

    void set_static_style(StaticStyle style) {
        static_style = style;
        update();
    }
    // Centres the text horizontally and, when it has no line break, vertically.
    void set_centre_vertically(bool on) {
        centre_vertically = on;
        update();
    }

    // Qt text flags for the current style and `text`.
    int text_flags(const QString& text) const;

    QColor text_colour;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void make_face_brush();

    QBrush face_brush;
    StaticStyle static_style = StaticStyle::LEFT;
    bool centre_vertically = false;
};
