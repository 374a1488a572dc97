// Push button that shows a picture (the picture carries its caption) and is cut to
// the picture's shape: pure white pixels lie outside the button, so clicks there
// reach the window behind it.
#pragma once

#include <QImage>
#include <QPushButton>
#include <QRegion>

class CControlButton : public QPushButton {
    Q_OBJECT
public:
    explicit CControlButton(QWidget* parent = nullptr);

    // A missing picture leaves that state empty.
    void set_button_images(int normal_id, int pressed_id, int hover_id);
    // The picture's non-white pixels become the button's shape.
    void shape_from_bitmap(int id);
    void shape_from_image(const QImage& picture);

    // One rectangle of height 1 per run of non-white pixels, row by row.
    static QRegion region_from_picture(const QImage& picture);

    bool is_hovering() const { return hovering; }
    bool has_empty_shape() const { return empty_shape; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QImage normal_image;
    QImage pressed_image;
    QImage hover_image;
    bool hovering = false;
    bool tracking_mouse = false;
    bool empty_shape = false;
};
