// Horizontal slider drawn entirely from pictures: a channel stretched to the control's
// width, a second channel for the cut range, key-picture ticks and a thumb with a
// transparent colour.
#pragma once

#include <QBitmap>
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <vector>

constexpr int MARKS_NONE = 0;
constexpr int MARKS_START = 1;
constexpr int MARKS_BOTH = 2;

class CBitmapSlider : public QWidget {
    Q_OBJECT
public:
    explicit CBitmapSlider(QWidget* parent = nullptr);

    // The control starts at the channel picture's size; a layout may then widen or
    // narrow it, and the channel is drawn at whatever width it has.
    bool set_channel_bitmaps(int normal_id, int range_id);
    bool set_thumb_bitmaps(int normal_id, int drag_id);
    void set_pos(int p);
    void set_range_start_mark(int p);
    void set_range_end_mark(int p);
    // Position, marks and ticks keep their values, limited to the new range.
    void set_range(int min, int max);
    void set_margins(int left, int top, int right, int bottom) {
        margin_left = left;
        margin_top = top;
        margin_right = right;
        margin_bottom = bottom;
        update();
    }
    // Key pictures, in the slider's own positions; empty clears them.
    void set_ticks(std::vector<int> positions);

    // Centre of the thumb at position p.
    int pos_to_pixel(int p) const;
    // The first position whose thumb centre is at x; where positions are fewer than
    // pixels, the position nearest to x.
    int pixel_to_pos(int x) const;
    // Columns where ticks are drawn, left to right.
    std::vector<int> tick_columns() const;

    int get_pos() const { return pos; }
    int get_min() const { return min_pos; }
    int get_max() const { return max_pos; }
    int get_range_start_mark() const { return range_start_mark; }
    int get_range_end_mark() const { return range_end_mark; }
    const std::vector<int>& ticks() const { return tick_positions; }
    bool is_dragging() const { return dragging; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Its users set these directly and redraw afterwards.
    int range_mark_mode = MARKS_NONE;
    bool draw_focus_rect = true;
    int page_step = 20;

    // Columns at each end of a channel picture that are drawn at their own size when
    // the control is wider or narrower than the picture; the columns between stretch.
    static constexpr int CHANNEL_END = 10;
    // Drawn ticks are at least this many columns apart, so dense key pictures read
    // as a run of separate marks instead of a bar.
    static constexpr int MIN_TICK_GAP = 3;
    // Ticks stand in the channel's white band below the groove, where the thumb points.
    static constexpr int TICK_TOP = 15;
    static constexpr int TICK_LENGTH = 4;
    static constexpr QRgb TICK_COLOUR = 0xFF46464C;

    // Keeps the pixels of `picture` that have the colour of its top-left pixel as set
    // bits of the mask and blackens them in the picture, so that AND with the mask
    // and then OR with the picture leaves the background visible there.
    static QImage make_transparency_mask(QImage& picture);
    // `picture` at `width`: its CHANNEL_END columns at either end as they are, the
    // columns between stretched or squeezed to fill the rest.
    static QImage stretch_channel(const QImage& picture, int width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int limited(int p) const;
    int travel() const;
    void move_thumb_to(int x);
    void post_to_parent(int message);
    void draw_channel(QImage& frame);
    void draw_ticks(QImage& frame) const;
    void stretch_channels();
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
    // The two channels at the control's width, made again when it changes.
    QImage channel_shown;
    QImage channel_range_shown;
    QImage thumb_bitmap;
    QImage thumb_drag_bitmap;
    QImage thumb_mask;
    QImage thumb_drag_mask;
    std::vector<int> tick_positions;  // sorted
};
