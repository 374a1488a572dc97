// Where a file's key pictures are, found by demuxing alone (nothing is decoded): from the
// container's own index where it has one (MP4, MOV, Matroska with cues, AVI), by reading
// the picture stream's packets otherwise (transport and program streams, FLV, ASF).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "engine/preview_grabber.h"

constexpr int32_t KEY_INDEX_OK = STILL_WRITTEN;
// The opening fails with the still's numbers (STILL_OPEN_FAILED ... STILL_NO_VIDEO).
constexpr int32_t KEY_INDEX_CANCELLED = -20;

struct KeyIndex {
    int32_t result = STILL_OPEN_FAILED;
    // Presentation times of the key pictures in microseconds from the container's start
    // (the clock positions are counted on), ascending, each once.
    std::vector<int64_t> key_times_us;
    bool from_container_index = false;  // read from the file's index rather than scanned
    bool ok() const { return result == KEY_INDEX_OK; }
};

// Reads the index of path. `progress` (may be empty) hears whole percents as they grow;
// a stop asked through `stop` ends the reading soon, with KEY_INDEX_CANCELLED.
KeyIndex read_key_index(const std::string& path, const std::function<void(int)>& progress = {},
                        std::stop_token stop = {});

// One line of text for a KEY_INDEX_* or STILL_* opening result.
const char* key_index_result_text(int32_t result);

// Reads one file's index on a thread of its own.
class CKeyIndexer {
public:
    struct Events {
        std::function<void(int percent)> progress;             // on the indexer's thread
        std::function<void(const KeyIndex& index)> finished;   // on the indexer's thread, once
    };
    CKeyIndexer() = default;
    CKeyIndexer(const CKeyIndexer&) = delete;
    CKeyIndexer& operator=(const CKeyIndexer&) = delete;
    // Cancels the reading under way and waits for it.
    ~CKeyIndexer();

    // Cancels and waits for the reading under way, then starts reading path.
    void start(const std::string& path, Events events);
    // Asks the reading under way to end; `finished` still comes, with KEY_INDEX_CANCELLED.
    void cancel();
    void wait();
    bool running() const { return busy.load(); }

private:
    std::atomic<bool> busy{false};
    std::jthread worker;
};
