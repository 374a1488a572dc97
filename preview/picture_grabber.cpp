/*
 * Serves preview pictures on one worker thread: callers queue an ask through put and get its
 * serial back, and the worker opens the file's reader, places it at a key picture or an exact
 * time, applies picture or key-picture steps, scales the result into the asked box and emits
 * answered. At most one ask waits; a new one replaces it, except that steps on the same path join
 * the waiting ask. The waiting ask, the serial counter and the key times of one path are shared
 * under the mutex; the reader and its current position live only on the worker thread.
 */
#include "preview/picture_grabber.h"

#include <algorithm>
#include <cstdlib>

#include "engine/picture_fit.h"
#include "engine/picture_reader.h"

namespace {

// Stepping on to the next key picture without the index stops after this many pictures
// (a minute of 25 pictures a second): the index comes long before anyone steps that far.
constexpr int MOST_PICTURES_TO_NEXT_KEY = 1500;

// Division that rounds down, also below zero: -1 us gives -1 ms, 1999 us gives 1 ms.
int64_t floor_ms(int64_t us) {
    return us >= 0 ? us / 1000 : -((-us + 999) / 1000);
}

// The reader of one file on the worker thread, and where it stands.
struct OpenFile {
    CPictureReader reader;
    std::string path;
    int32_t opened = STILL_OPEN_FAILED;
    bool has_current = false;
    int64_t current_us = 0;
};

// Only a picture that was read moves the current position; a failed read keeps the last good one
// to fall back on.
ShownPicture remember(OpenFile& file, const ShownPicture& p) {
    if (p.ok()) {
        file.has_current = true;
        file.current_us = p.time_us;
    }
    return p;
}

// The key picture after `from_us`: from the index when there is one, else by stepping.
ShownPicture next_key(OpenFile& file, int64_t from_us, const std::vector<int64_t>& keys_us) {
    if (!keys_us.empty()) {
        // Keys are compared in whole milliseconds, the unit key_picture_at takes, so a key within
        // the same millisecond as from_us is not after it; the first key in list order that passes
        // is taken.
        const auto after = std::find_if(keys_us.begin(), keys_us.end(),
                                        [&](int64_t k) { return floor_ms(k) > floor_ms(from_us); });
        if (after == keys_us.end()) return {};
        return file.reader.key_picture_at(floor_ms(*after));
    }
    for (int i = 0; i < MOST_PICTURES_TO_NEXT_KEY; ++i) {
        const ShownPicture p = file.reader.next_picture();
        // A failed read ends the stepping and is returned as it is.
        if (!p.ok() || p.key) return p;
    }
    return {};
}

}  // namespace

bool PictureAnswer::ok() const {
    return result == STILL_WRITTEN && !image.isNull();
}

CPictureGrabber::CPictureGrabber(QObject* parent)
    : QObject(parent), worker([this](std::stop_token stop) { run(stop); }) {
    // PictureAnswer crosses threads in answered, which a queued connection can carry only for a
    // registered type.
    qRegisterMetaType<PictureAnswer>();
}

CPictureGrabber::~CPictureGrabber() {
    // The stop request ends the wait in run, which returns, so join does not block on an idle
    // worker.
    worker.request_stop();
    if (worker.joinable()) worker.join();
}

quint64 CPictureGrabber::key_picture_at(const std::string& path, int64_t position_ms, QSize box) {
    return put(path, box, Anchor::KEY_AT, position_ms, std::nullopt);
}

quint64 CPictureGrabber::picture_at(const std::string& path, int64_t position_ms, QSize box) {
    return put(path, box, Anchor::EXACT_AT, position_ms, std::nullopt);
}

quint64 CPictureGrabber::step(const std::string& path, int pictures, QSize box) {
    return put(path, box, Anchor::NONE, 0, Move{false, pictures});
}

quint64 CPictureGrabber::key_step(const std::string& path, int keys, QSize box) {
    return put(path, box, Anchor::NONE, 0, Move{true, keys});
}

void CPictureGrabber::set_key_times(const std::string& path, std::vector<int64_t> key_times_us) {
    std::lock_guard lock(mutex);
    keys_path = path;
    keys_us = std::move(key_times_us);
}

quint64 CPictureGrabber::put(const std::string& path, QSize box, Anchor anchor, int64_t position_ms,
                             std::optional<Move> move) {
    quint64 serial = 0;
    {
        std::lock_guard lock(mutex);
        // Every call takes a new serial, and a joined ask takes it over, so joined calls are
        // answered once, under the newest serial.
        serial = ++last_serial;
        // Only a move joins, and only an ask for the same path; an anchor or another path discards
        // the waiting ask. Steps +1, +1, then key -1 leave moves {2 pictures, -1 key}.
        const bool joins = move && waiting && waiting->path == path;
        if (!joins) {
            waiting = Ask{serial, path, box, anchor, position_ms, {}};
        }
        waiting->serial = serial;
        waiting->box = box;
        if (move) {
            std::vector<Move>& moves = waiting->moves;
            if (!moves.empty() && moves.back().by_key == move->by_key) {
                moves.back().count += move->count;
            } else {
                moves.push_back(*move);
            }
        }
    }
    wake.notify_one();
    return serial;
}

void CPictureGrabber::run(std::stop_token stop) {
    OpenFile file;
    for (;;) {
        Ask ask;
        std::vector<int64_t> keys;
        {
            std::unique_lock lock(mutex);
            // A false return means the stop was requested, and the thread ends.
            if (!wake.wait(lock, stop, [this] { return waiting.has_value(); })) return;
            ask = std::move(*waiting);
            waiting.reset();
            // Key times count only when they were set for this path; they are copied while the
            // lock is held.
            if (keys_path == ask.path) keys = keys_us;
        }
        PictureAnswer answer;
        answer.serial = ask.serial;
        answer.path = ask.path;
        // The reader is reopened only when the path changes, so a failed open is answered again
        // for each later ask of that path without a retry.
        if (file.path != ask.path) {
            file.path = ask.path;
            file.has_current = false;
            file.opened = file.reader.open(ask.path);
        }
        answer.result = file.opened;
        if (file.opened != STILL_WRITTEN) {
            emit answered(answer);
            continue;
        }

        ShownPicture shown;
        bool exact = true;
        if (ask.anchor == Anchor::KEY_AT) {
            shown = remember(file, file.reader.key_picture_at(ask.position_ms));
            // A key picture alone is marked not exact; any steps after it make the answer exact.
            exact = !ask.moves.empty();
        } else if (ask.anchor == Anchor::EXACT_AT) {
            shown = remember(file, file.reader.picture_at(ask.position_ms));
        }
        for (const Move& move : ask.moves) {
            // Steps need a current picture; without an anchor before any picture was shown,
            // nothing moves.
            for (int i = 0; i < std::abs(move.count) && file.has_current; ++i) {
                ShownPicture next;
                if (!move.by_key) {
                    next = move.count > 0 ? file.reader.next_picture()
                                          : file.reader.previous_picture();
                } else if (move.count > 0) {
                    next = next_key(file, file.current_us, keys);
                } else {
                    // The key picture at or before the millisecond before this picture.
                    next = file.reader.key_picture_at(floor_ms(file.current_us) - 1);
                    // A reply at or after the current millisecond means the current picture is the
                    // first key picture.
                    if (next.ok() && floor_ms(next.time_us) >= floor_ms(file.current_us))
                        next = {};  // the first key picture: nothing before it
                }
                if (!next.ok()) {
                    // At an end the picture stays; the reader is put back on it.
                    shown = {};
                    break;
                }
                shown = remember(file, next);
            }
        }
        // Re-reading the current millisecond shows the last good picture again and leaves the
        // reader on it for the next step.
        if (!shown.ok() && file.has_current) {
            shown = remember(file, file.reader.picture_at(floor_ms(file.current_us)));
        }
        answer.result = shown.result;
        if (shown.ok()) {
            answer.exact = exact;
            answer.time_us = shown.time_us;
            answer.duration_us = shown.duration_us;
            answer.key = shown.key;
            // A key picture shown during a drag is replaced when the drag rests: it is
            // scaled for speed.
            const StillPicture still =
                fit_picture(shown.frame, shown.rotation, shown.sample_aspect_num,
                            shown.sample_aspect_den, ask.box.width(), ask.box.height(), !exact);
            // The fit's result replaces the read's, so a picture read well but not scaled still
            // counts as failed.
            answer.result = still.result;
            if (still.ok()) {
                // The rows are packed (width * 3 bytes); the copy owns its pixels.
                answer.image = QImage(still.rgb.data(), still.width, still.height, still.width * 3,
                                      QImage::Format_RGB888)
                                   .copy();
            }
        }
        // Each ask taken from the queue gets exactly one answer, failures included.
        emit answered(answer);
    }
}
