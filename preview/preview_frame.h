// The preview picture area of the main window: shows the still file stretched over
// the whole frame. The file is read again on every paint, so uncovering the window
// shows whatever the file holds now.
#pragma once

#include <QFrame>
#include <QImage>
#include <string>

class CPreviewFrame : public QFrame {
    Q_OBJECT
public:
    explicit CPreviewFrame(QWidget* parent = nullptr);

    // Loads `file` and draws it at once. An empty path draws nothing.
    void draw_still(const std::string& file);

    const std::string& still_file() const { return file; }
    // Pictures loaded from the file and drawn so far.
    int draws() const { return draw_count; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string file;
    int draw_count = 0;
    // What the frame showed last: a still that cannot be read leaves it in place
    // instead of blanking the frame.
    QImage shown;
};
