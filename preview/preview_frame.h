// The preview picture area of the main window: shows the picture it was last given
// fitted into the frame at the screen's own pixels, keeping the picture's shape with
// black bars around it, and draws it again from memory on every paint.
#pragma once

#include <QFrame>
#include <QImage>
#include <QString>

class CPreviewFrame : public QFrame {
    Q_OBJECT
public:
    explicit CPreviewFrame(QWidget* parent = nullptr);

    // Shows `picture` at once, in place of a picture or a text shown before. The
    // picture already has the shape it is seen in (turned upright, square samples).
    // A null picture changes nothing: the frame keeps what it showed instead of going
    // blank.
    void draw_picture(const QImage& picture);
    // Shows `text` centred on black in place of a picture (a file without pictures).
    void show_no_picture(const QString& text);

    // Device pixels of the area inside the frame's border: a picture of this size
    // (or of this width or height, in its own shape) is drawn pixel for pixel.
    QSize picture_pixels() const;
    // Where the picture given last lies, in the frame's own coordinates; empty
    // before any picture and while a text is shown.
    QRectF picture_area() const;

    // The picture given last (unscaled); null before any and after show_no_picture.
    const QImage& picture() const { return given; }
    // The text shown instead of a picture; empty while a picture (or nothing) shows.
    const QString& no_picture_text() const { return text; }
    // Pictures drawn so far.
    int draws() const { return draw_count; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The given picture fitted into `inner` device pixels: its place there (device
    // pixels from the inner area's corner) and the picture scaled to that size.
    QRect fitted_rect(QSize inner) const;

    QImage given;
    QString text;
    // `given` scaled for the last paint; made again when the size asked changes.
    QImage scaled;
    int draw_count = 0;
};
