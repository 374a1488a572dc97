// The preview picture area of the main window: shows the picture it was last given,
// stretched over the whole frame, and draws it again from memory on every paint.
#pragma once

#include <QFrame>
#include <QImage>

class CPreviewFrame : public QFrame {
    Q_OBJECT
public:
    explicit CPreviewFrame(QWidget* parent = nullptr);

    // Shows `picture` at once. A null picture changes nothing: the frame keeps what it
    // showed instead of going blank.
    void draw_picture(const QImage& picture);

    // The picture given last (unstretched); null before any.
    const QImage& picture() const { return given; }
    // Pictures drawn so far.
    int draws() const { return draw_count; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage given;
    QImage shown;  // `given` stretched to the frame's size
    int draw_count = 0;
};
