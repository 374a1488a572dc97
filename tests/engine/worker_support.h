// Running a job on the worker thread the way a launcher does, for the engine tests.
#pragma once

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/conversion_worker.h"
#include "engine/media_job.h"

namespace worker_test {

struct JobSpec {
    std::vector<std::string> inputs;
    std::string output;
    bool merge = false;
    double start_s = 0;
    double length_s = 0;
    int merge_total_s = 0;
};

// A record filled as the launchers fill it (every output slot holds the same path).
std::unique_ptr<MediaJob> make_job(const JobSpec& request);

// Starts the worker and waits for it.
void run_to_end(MediaJob* job);

// Feeds a file through a named pipe: the first part of its bytes at once, the rest once
// release() is called, so the reader is known to stand in the middle of the file.
class PipeFeeder {
public:
    PipeFeeder(const std::string& source, double head_share);
    ~PipeFeeder();
    void release();
    const std::string& path() const { return path_; }

private:
    void write_all(int fd, size_t from, size_t to);
    std::string path_;
    std::vector<char> data_;
    size_t head_ = 0;
    std::promise<void> gate_;
    bool released_ = false;
    std::thread writer_;
};

}  // namespace worker_test

namespace worker_test {

// One shown picture of a file: its time in seconds from the file's start and the MD5 of
// its decoded pixels.
struct ShownFrame {
    double time_s;
    std::string md5;
};

// Every picture of the first video stream in presentation order (ffmpeg -f framemd5).
std::vector<ShownFrame> shown_frames(const std::string& path);

// Index in `source` where `part` appears as one unbroken run of pictures, or -1.
int find_run(const std::vector<ShownFrame>& source, const std::vector<ShownFrame>& part);

// Durations (seconds) reported by ffprobe for a stream ("v:0", "a:0"), 0 when missing.
double stream_duration(const std::string& path, const std::string& stream);
double stream_start(const std::string& path, const std::string& stream);

}  // namespace worker_test
