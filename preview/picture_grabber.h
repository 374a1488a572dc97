// Grabs preview pictures away from the window's thread. One worker thread takes the
// requests; a request that arrives while another waits replaces it (only the newest
// position matters while the slider moves), and each grabbed picture comes back through
// the `grabbed` signal, which receivers connect with Qt::QueuedConnection.
#pragma once

#include <QImage>
#include <QObject>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class CPictureGrabber : public QObject {
    Q_OBJECT
public:
    explicit CPictureGrabber(QObject* parent = nullptr);
    // A grab under way is finished and the worker waited for; nothing is emitted after.
    ~CPictureGrabber() override;

    // Asks for the picture of `path` at position_s (the key frame at or before it)
    // stretched to width x height. Returns the request's serial; serials grow by one.
    quint64 request(const std::string& path, double position_s, int width, int height);

signals:
    // Emitted on the worker thread for every request it grabbed (a replaced request gets
    // none). The picture is null when the file gave none.
    void grabbed(quint64 serial, const QImage& picture);

private:
    struct Request {
        quint64 serial = 0;
        std::string path;
        double position_s = 0.0;
        int width = 0;
        int height = 0;
    };
    void run(std::stop_token stop);

    std::mutex mutex;
    std::condition_variable_any wake;
    std::optional<Request> waiting;
    quint64 last_serial = 0;
    // Last: started when everything it uses exists, stopped before any of it goes.
    std::jthread worker;
};
