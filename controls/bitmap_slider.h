// Horizontal slider drawn entirely from pictures: a channel the size of the control,
// a second channel for the cut range, and a thumb with a transparent colour.
#pragma once

#include <QBitmap>
#include <QImage>
#include <QWidget>

constexpr int MARKS_NONE = 0;
constexpr int MARKS_START = 1;
constexpr int MARKS_BOTH = 2;

class CBitmapSlider : public QWidget {
    Q_OBJECT
public:
    explicit CBitmapSlider(QWidget* parent = nullptr);

    bool set_channel_bitmaps(int normal_id, int range_id);
    bool set_thumb_bitmaps(int normal_id, int drag_id);
    void set_pos(int p);
    void set_range_start_mark(int p);
    void set_range_end_mark(int p);
    void set_range(int min, int max) {
        min_pos = min;
        max_pos = max;
    }
    void set_margins(int left, int top, int right, int bottom) {
        margin_left = left;
        margin_top = top;
        margin_right = right;
        margin_bottom = bottom;
    }

    int pos_to_pixel(int p) const;
    int pixel_to_pos(int x) const;

    int get_pos() const { return pos; }
    int get_range_start_mark() const { return range_start_mark; }
    int get_range_end_mark() const { return range_end_mark; }
    bool is_dragging() const { return dragging; }

    // Its users set these directly and redraw afterwards.
    int range_mark_mode = MARKS_NONE;
    bool draw_focus_rect = true;
    int page_step = 20;

    // Keeps the pixels of `picture` that have the colour of its top-left pixel as set
    // bits of the mask and blackens them in the picture, so that AND with the mask
    // and then OR with the picture leaves the background visible there.
    static QImage make_transparency_mask(QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void move_thumb_to(int x);
    void post_to_parent(int message);
    void draw_channel(QImage& frame);
    static void draw_with_mask(QImage& frame, int x, int y, const QImage& picture,
                               const QImage& mask);

    int max_pos = 100;
    int min_pos = 0;
    int pos = 0;
    int control_width = 0;
    int control_height = 0;
    int thumb_width = 0;
    int thumb_height = 0;
    int margin_left = 0;
    int margin_right = 0;
    int margin_top = 0;
    int margin_bottom = 0;
    int grab_offset = 0;
    int range_start_mark = 0;
    int range_end_mark = 0;
    bool dragging = false;
    bool has_focus = false;

    QImage channel_bitmap;
    QImage channel_range_bitmap;
    QImage thumb_bitmap;
    QImage thumb_drag_bitmap;
    QImage thumb_mask;
    QImage thumb_drag_mask;
};
