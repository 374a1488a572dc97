// The preview's pictures, fetched away from the window's thread from one reader kept open
// per file: the key picture at a position (what a drag shows at once), the exact picture
// at a position, and steps from the picture last answered (one picture, one key picture).
//
// One worker thread takes the asks in turn. An ask for a position replaces the ask
// waiting (only the newest position matters while the slider moves); a step joins the ask
// waiting, so that three quick presses of Right still go three pictures on. Each answer
// comes back through the `answered` signal, which receivers connect with
// Qt::QueuedConnection.
#pragma once

#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QSize>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/preview_grabber.h"

struct PictureAnswer {
    quint64 serial = 0;  // of the newest ask this answer settles
    std::string path;
    int32_t result = STILL_NO_PICTURE;  // STILL_WRITTEN, or the STILL_* result of what failed
    // False for a key picture shown for a dragged position: the picture of that position
    // itself may come later.
    bool exact = false;
    int64_t time_us = 0;      // from the container's start
    int64_t duration_us = 0;  // until the next picture; 0: unknown
    bool key = false;
    // In the picture's shape, upright, fitted into the box the ask named.
    QImage image;
    bool ok() const;
};
Q_DECLARE_METATYPE(PictureAnswer)

class CPictureGrabber : public QObject {
    Q_OBJECT
public:
    explicit CPictureGrabber(QObject* parent = nullptr);
    // An ask under way is finished and the worker waited for; nothing is emitted after.
    ~CPictureGrabber() override;

    // Each returns the ask's serial; serials grow by one. `box` is the size (in pixels)
    // the picture is fitted into. An ask for another file than the one open opens it.
    quint64 key_picture_at(const std::string& path, int64_t position_ms, QSize box);
    quint64 picture_at(const std::string& path, int64_t position_ms, QSize box);
    // `pictures` pictures on (negative: back) from the picture the asks before end at. At
    // either end of the file the answer is the first or last picture.
    quint64 step(const std::string& path, int pictures, QSize box);
    // To the next (positive) or previous key picture, as many times as `keys` says. The
    // next key picture is found from the times given to set_key_times (or, until they
    // come, by stepping on to it).
    quint64 key_step(const std::string& path, int keys, QSize box);

    // The key-picture times (microseconds, ascending) of path.
    void set_key_times(const std::string& path, std::vector<int64_t> key_times_us);

signals:
    // Emitted on the worker thread for every ask it carried out (an ask replaced or joined
    // by a newer one gets none).
    void answered(const PictureAnswer& answer);

private:
    enum class Anchor { NONE, KEY_AT, EXACT_AT };
    struct Move {
        bool by_key = false;
        int count = 0;
    };
    struct Ask {
        quint64 serial = 0;
        std::string path;
        QSize box;
        Anchor anchor = Anchor::NONE;
        int64_t position_ms = 0;
        std::vector<Move> moves;
    };
    quint64 put(const std::string& path, QSize box, Anchor anchor, int64_t position_ms,
                std::optional<Move> move);
    void run(std::stop_token stop);

    std::mutex mutex;
    std::condition_variable_any wake;
    std::optional<Ask> waiting;
    quint64 last_serial = 0;
    std::string keys_path;
    std::vector<int64_t> keys_us;
    // Last: started when everything it uses exists, stopped before any of it goes.
    std::jthread worker;
};
