#include "preview/picture_grabber.h"

#include "engine/preview_grabber.h"

CPictureGrabber::CPictureGrabber(QObject* parent)
    : QObject(parent), worker([this](std::stop_token stop) { run(stop); }) {}

CPictureGrabber::~CPictureGrabber() {
    worker.request_stop();
    if (worker.joinable()) worker.join();
}

quint64 CPictureGrabber::request(const std::string& path, double position_s, int width,
                                 int height) {
    quint64 serial = 0;
    {
        std::lock_guard lock(mutex);
        serial = ++last_serial;
        waiting = Request{serial, path, position_s, width, height};
    }
    wake.notify_one();
    return serial;
}

void CPictureGrabber::run(std::stop_token stop) {
    for (;;) {
        Request next;
        {
            std::unique_lock lock(mutex);
            if (!wake.wait(lock, stop, [this] { return waiting.has_value(); })) return;
            next = std::move(*waiting);
            waiting.reset();
        }
        const StillPicture still =
            grab_picture(next.path, next.position_s, next.width, next.height);
        QImage picture;
        if (still.ok()) {
            // The rows are packed (width * 3 bytes); the copy owns its pixels.
            picture = QImage(still.rgb.data(), still.width, still.height, still.width * 3,
                             QImage::Format_RGB888)
                          .copy();
        }
        emit grabbed(next.serial, picture);
    }
}
