/*
 * Builds worker jobs the way the launchers fill them, runs the conversion worker on its own thread
 * until it returns, and inspects media through ffmpeg and ffprobe output. PipeFeeder reads a whole
 * source file into memory and a background thread writes it into a named pipe in two parts: the
 * head at once, the rest only after release(). The destructor calls release() before joining, so
 * the writer is never left waiting. shown_frames turns framemd5 lines into timed picture hashes,
 * which find_run searches for an unbroken run.
 */
#include "tests/engine/worker_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/media_check.h"

namespace worker_test {

std::unique_ptr<MediaJob> make_job(const JobSpec& request) {
    auto job = std::make_unique<MediaJob>();
    init_media_job(job.get());
    const int n = static_cast<int>(request.inputs.size());
    job->file_count = n;
    // The listed count is set only for a merge; a cut leaves it 0.
    job->listed_file_count = request.merge ? n : 0;
    job->input_paths = make_path_slots(n);
    job->output_paths = make_path_slots(n);
    for (int i = 0; i < n; ++i) {
        job->input_paths[i] = request.inputs[i];
        job->output_paths[i] = request.output;
    }
    // Only slot 0 of the range arrays is filled. For example, start 1.5 and length 2 give an end
    // of 3.5.
    job->range_start_s[0] = request.start_s;
    job->range_end_s[0] = request.start_s + request.length_s;
    job->range_length_s[0] = request.length_s;
    job->merge_total_s = request.merge_total_s;
    job->merge_mode = request.merge ? 1 : 0;
    job->reencode = 0;
    job->current_file = -1;
    job->stop_requested = 0;
    job->percent = 0;
    return job;
}

void run_to_end(MediaJob* job) {
    std::thread worker([job] { conversion_worker(job); });
    worker.join();
}

PipeFeeder::PipeFeeder(const std::string& source, double head_share) {
    // With SIGPIPE ignored, a write after the reader has closed returns an error instead of ending
    // the process, and write_all stops there.
    std::signal(SIGPIPE, SIG_IGN);
    path_ = testing_support::temp_dir() + "/pipe." +
            std::filesystem::path(source).extension().string().substr(1);
    mkfifo(path_.c_str(), 0600);
    std::ifstream in(source, std::ios::binary);
    data_.assign(std::istreambuf_iterator<char>(in), {});
    // For example, a 1000-byte file with a share of 0.25 sends 250 bytes before the gate opens.
    head_ = static_cast<size_t>(static_cast<double>(data_.size()) * head_share);
    writer_ = std::thread([this] {
        // Opening a FIFO for writing blocks until a reader opens it. If the open fails, the thread
        // ends without writing.
        const int fd = open(path_.c_str(), O_WRONLY);
        if (fd < 0) return;
        write_all(fd, 0, head_);
        gate_.get_future().wait();
        write_all(fd, head_, data_.size());
        close(fd);
    });
}

PipeFeeder::~PipeFeeder() {
    release();
    writer_.join();
}

void PipeFeeder::release() {
    // The flag keeps set_value from running twice, which would throw.
    if (!released_) gate_.set_value();
    released_ = true;
}

void PipeFeeder::write_all(int fd, size_t from, size_t to) {
    while (from < to) {
        const ssize_t n = write(fd, data_.data() + from, to - from);
        if (n <= 0) return;  // the reader went away
        from += static_cast<size_t>(n);
    }
}

}  // namespace worker_test

#include <sstream>

#include "tests/support/media_check.h"

namespace worker_test {

std::vector<ShownFrame> shown_frames(const std::string& path) {
    auto r =
        testing_support::run_command({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map",
                                      "0:v:0", "-fps_mode", "passthrough", "-f", "framemd5", "-"});
    std::vector<ShownFrame> frames;
    std::istringstream lines(r.out);
    double tb = 0;
    for (std::string line; std::getline(lines, line);) {
        // For example, "#tb 0: 1/25" gives 0.04 s per tick. A zero denominator leaves tb
        // unchanged.
        if (line.rfind("#tb 0:", 0) == 0) {
            int num = 0, den = 1;
            if (std::sscanf(line.c_str(), "#tb 0: %d/%d", &num, &den) == 2 && den)
                tb = static_cast<double>(num) / den;
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        // stream, dts, pts, duration, size, hash
        std::istringstream fields(line);
        std::string f[6];
        for (auto& s : f) {
            std::getline(fields, s, ',');
            s.erase(0, s.find_first_not_of(' '));
        }
        // Field 2 is the pts; pts 50 at 0.04 s per tick is 2.0 s.
        frames.push_back({std::stod(f[2]) * tb, f[5]});
    }
    return frames;
}

int find_run(const std::vector<ShownFrame>& source, const std::vector<ShownFrame>& part) {
    if (part.empty()) return -1;
    // When part is longer than source, the loop never runs and the result is -1.
    for (size_t i = 0; i + part.size() <= source.size(); ++i) {
        bool same = true;
        for (size_t k = 0; k < part.size() && same; ++k) same = source[i + k].md5 == part[k].md5;
        if (same) return static_cast<int>(i);
    }
    return -1;
}

namespace {
double stream_field(const std::string& path, const std::string& stream, const char* field) {
    auto r = testing_support::run_command({"ffprobe", "-v", "error", "-select_streams", stream,
                                           "-show_entries", std::string("stream=") + field, "-of",
                                           "csv=p=0", path});
    try {
        // Output that is not a number, such as empty or "N/A", makes stod throw, and the caller
        // gets 0.
        return std::stod(r.out);
    } catch (...) {
        return 0;
    }
}
}  // namespace

double stream_duration(const std::string& path, const std::string& stream) {
    return stream_field(path, stream, "duration");
}
double stream_start(const std::string& path, const std::string& stream) {
    return stream_field(path, stream, "start_time");
}

}  // namespace worker_test
