/*
 * Gives the media tests their shared tools: fixture and CLI paths, scratch folders, child
 * processes with captured output, and readers that turn ffprobe and ffmpeg output into numbers.
 * run_command is the base that every probe or decode helper calls. Each helper reads one stream of
 * output, a text table or raw gray pixels or 16-bit mono samples, and walks it in fixed-size
 * steps. Where timestamps and pixels come from two separate tool runs, they are paired by
 * position, so both runs must see the same pictures in the same order.
 */
#include "tests/support/media_check.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

extern char** environ;

namespace testing_support {

namespace {

// Reads until end of file or a read error, so it returns only after the child has closed its end
// of the pipe.
std::string read_all(int fd) {
    std::string data;
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    return data;
}

// One scratch root per process. If mkdtemp fails, path stays empty and the destructor removes
// nothing; setting VELMORA_KEEP_TEST_OUTPUT also keeps the folder.
struct TempRoot {
    std::filesystem::path path;
    TempRoot() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path = tmpl;
    }
    ~TempRoot() {
        std::error_code ec;
        if (!path.empty() && !std::getenv("VELMORA_KEEP_TEST_OUTPUT"))
            std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

std::string fixture(const std::string& name) {
    return std::string(VELMORA_FIXTURE_DIR) + "/" + name;
}

std::string cli_path() {
    return VELMORA_CLI;
}

std::string temp_dir() {
    // Both statics live for the whole process, so every call numbers a new subfolder "1", "2", …
    // under the same root.
    static TempRoot root;
    static int counter = 0;
    auto dir = root.path / std::to_string(++counter);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// exit_code stays -1 when a pipe or the spawn fails, and out and err stay empty in that case.
CommandResult run_command(const std::vector<std::string>& argv) {
    CommandResult result;
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0) return result;
    if (pipe(err_pipe) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads stdin from /dev/null, so a tool that waits for input ends instead of
    // hanging.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    // The child must not keep the read ends open, or it would hold copies of its own pipes.
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp looks up args[0] on PATH, which is how the bare names "ffprobe" and "ffmpeg"
    // are found.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write ends before reading; otherwise read_all would never see end of
    // file.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (rc == 0) {
        // Read both pipes at once so a chatty child never blocks on a full pipe.
        std::thread err_reader([&] { result.err = read_all(err_pipe[0]); });
        result.out = read_all(out_pipe[0]);
        err_reader.join();
        int status = 0;
        waitpid(pid, &status, 0);
        // A child killed by a signal is reported as 128 plus the signal number, so SIGKILL (9)
        // gives 137.
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    close(out_pipe[0]);
    close(err_pipe[0]);
    return result;
}

// Closes the quote, adds an escaped quote and reopens it for each single quote: it's becomes
// 'it'\''s'.
std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

nlohmann::json ffprobe(const std::string& path) {
    auto r = run_command(
        {"ffprobe", "-v", "error", "-of", "json", "-show_format", "-show_streams", path});
    if (r.exit_code != 0) return nullptr;
    // Parses without throwing, so malformed output gives nlohmann's discarded value, not null.
    return nlohmann::json::parse(r.out, nullptr, false);
}

// 90500 ms gives "90.500" and 5 ms gives "0.005".
std::string seconds_text(int64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld", (long long)(ms / 1000), (long long)(ms % 1000));
    return text;
}

// 90500 ms gives "00:01:30.500". The hours field is not capped at two digits.
std::string hms_text(int64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", (long long)(ms / 3600000),
                  (long long)(ms / 60000 % 60), (long long)(ms / 1000 % 60),
                  (long long)(ms % 1000));
    return text;
}

std::vector<double> packet_pts(const std::string& path, const std::string& stream) {
    auto r = run_command({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                          "packet=pts_time", "-of", "csv=p=0", path});
    std::vector<double> times;
    std::istringstream lines(r.out);
    // Blank lines and "N/A" (a packet without a time) are skipped, so the list can be shorter than
    // the packet count.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line != "N/A") times.push_back(std::stod(line));
    return times;
}

std::string decode_errors(const std::string& path) {
    auto r = run_command({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"});
    // When the decode fails, the exit code is put in front of the error text, so a failed run is
    // never empty.
    return r.exit_code == 0 ? r.err : "exit " + std::to_string(r.exit_code) + ": " + r.err;
}

nlohmann::json stream_of(const nlohmann::json& probe, const std::string& type) {
    if (probe.is_null() || !probe.contains("streams")) return nullptr;
    // Returns a copy of the first stream whose codec_type matches.
    for (const auto& s : probe["streams"])
        if (s["codec_type"] == type) return s;
    return nullptr;
}

std::vector<int> picture_numbers(const std::string& path) {
    // One byte per pixel after format=gray, so each picture is W*H = 76800 bytes. passthrough
    // keeps one output picture per decoded picture, with none dropped or duplicated.
    constexpr int W = 320, H = 240, BAND = 80;
    const auto r = run_command({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:v:0",
                                "-vf", "scale=320:240,format=gray", "-fps_mode", "passthrough",
                                "-f", "rawvideo", "-"});
    std::vector<int> numbers;
    if (r.exit_code != 0) return numbers;
    // A trailing partial picture is ignored.
    for (size_t at = 0; at + W * H <= r.out.size(); at += W * H) {
        int number = 0, weight = 1;
        for (int band = 0; band < 3; ++band, weight *= 16) {
            // The middle rows of the band: its edges blur into the next band.
            double sum = 0;
            int count = 0;
            // Averages rows 20–59 of each 80-row band and columns 20–299: 40 × 280 = 11200 pixels.
            for (int y = band * BAND + 20; y < band * BAND + 60; ++y)
                for (int x = 20; x < W - 20; ++x, ++count)
                    sum += static_cast<unsigned char>(r.out[at + y * W + x]);
            // The first band weighs 1, the second 16 and the third 256. Band means 16, 44, 30 give
            // digits 0, 2, 1, so the number is 0 + 2·16 + 1·256 = 288.
            const long digit = std::lround((sum / count - 16.0) / 14.0);
            number += static_cast<int>(std::clamp(digit, 0L, 15L)) * weight;
        }
        numbers.push_back(number);
    }
    return numbers;
}

std::vector<NumberedPicture> numbered_pictures(const std::string& path) {
    const auto frames = run_command({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                     "-show_entries", "frame=best_effort_timestamp_time,key_frame",
                                     "-of", "csv=p=0", path});
    // The container start time is subtracted so a picture at start_time reads as 0 s. It stays 0
    // when ffprobe fails or gives no start_time.
    const nlohmann::json info = ffprobe(path);
    double start = 0;
    if (!info.is_null() && info["format"].contains("start_time"))
        start = std::stod(info["format"]["start_time"].get<std::string>());
    const std::vector<int> numbers = picture_numbers(path);
    std::vector<NumberedPicture> pictures;
    std::istringstream lines(frames.out);
    size_t i = 0;
    // The i-th timed frame line is paired with the i-th decoded number. Lines without a time are
    // skipped without using up a number, and the loop stops once the numbers run out.
    for (std::string line; std::getline(lines, line) && i < numbers.size();) {
        const auto comma = line.find(',');
        if (comma == std::string::npos) continue;
        const std::string key = line.substr(0, comma), time = line.substr(comma + 1);
        if (time.empty() || time == "N/A") continue;
        // The text before the comma is taken as the key flag, and only "1" counts.
        pictures.push_back({std::stod(time) - start, numbers[i++], key == "1"});
    }
    return pictures;
}

double tone_hz(const std::string& path, double at_s, double length_s) {
    constexpr int RATE = 44100;
    // -ss comes after -i, so ffmpeg decodes from the start and discards audio up to at_s.
    const auto r =
        run_command({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-ss", std::to_string(at_s),
                     "-t", std::to_string(length_s), "-map", "0:a:0", "-ac", "1", "-ar",
                     std::to_string(RATE), "-f", "s16le", "-"});
    const size_t samples = r.out.size() / 2;
    // Fewer than 100 samples (about 2.3 ms) counts as no tone.
    if (r.exit_code != 0 || samples < 100) return 0;
    auto sample = [&](size_t i) {
        int16_t v;
        // memcpy reads each sample without assuming the string's bytes are aligned for int16_t.
        std::memcpy(&v, r.out.data() + 2 * i, 2);
        return v;
    };
    // Rising crossings between the first and the last one, over the time between them.
    size_t first = 0, last = 0, crossings = 0;
    for (size_t i = 1; i < samples; ++i) {
        if (sample(i - 1) < 0 && sample(i) >= 0) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    // A 440 Hz tone has a period of about 100.23 samples. With 88 crossings, last − first ≈ 87 ×
    // 100.23 = 8720, and 87 × 44100 / 8720 ≈ 440.
    return static_cast<double>(crossings - 1) * RATE / static_cast<double>(last - first);
}

namespace {

double stream_start_s(const std::string& path, const char* stream) {
    const auto r = run_command({"ffprobe", "-v", "error", "-select_streams", stream,
                                "-show_entries", "stream=start_time", "-of", "csv=p=0", path});
    try {
        // stod ignores the trailing newline; empty output or "N/A" throws, which gives 0.
        return std::stod(r.out);
    } catch (...) {
        return 0;
    }
}

}  // namespace

std::vector<double> flash_times(const std::string& path) {
    // 32×24 gray pictures are 768 bytes each, which is enough for a mean.
    constexpr int W = 32, H = 24;
    const auto times = run_command({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                    "-show_entries", "frame=pts_time", "-of", "csv=p=0", path});
    const auto pixels =
        run_command({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:v:0", "-vf",
                     "scale=32:24,format=gray", "-fps_mode", "passthrough", "-f", "rawvideo", "-"});
    std::vector<double> frame_times;
    std::istringstream lines(times.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line != "N/A") frame_times.push_back(std::stod(line));
    std::vector<double> flashes;
    // Stops at whichever runs out first, the timestamps or the whole pictures.
    for (size_t i = 0; i < frame_times.size() && (i + 1) * W * H <= pixels.out.size(); ++i) {
        double sum = 0;
        for (int k = 0; k < W * H; ++k)
            sum += static_cast<unsigned char>(pixels.out[i * W * H + k]);
        // A picture counts as a flash when its mean gray level is above 128. The reported time is
        // ffprobe's pts_time, not shifted by any start time.
        if (sum / (W * H) > 128) flashes.push_back(frame_times[i]);
    }
    return flashes;
}

std::vector<double> beep_times(const std::string& path) {
    constexpr int RATE = 44100;
    const auto r = run_command({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a:0",
                                "-ac", "1", "-ar", std::to_string(RATE), "-f", "s16le", "-"});
    const double start = stream_start_s(path, "a:0");
    std::vector<double> beeps;
    // Starting at RATE means a loud first sample already counts as a beep start.
    int64_t quiet = RATE;  // samples of silence before the current one
    // 2*i+1 < size ensures both bytes of sample i exist.
    for (size_t i = 0; 2 * i + 1 < r.out.size(); ++i) {
        int16_t v;
        std::memcpy(&v, r.out.data() + 2 * i, 2);
        if (std::abs(static_cast<int>(v)) > 8000) {
            // Needs at least RATE/10 = 4410 quiet samples first. A loud sample at i = 88200 with
            // start 0 gives 2.0 s.
            if (quiet >= RATE / 10) beeps.push_back(start + static_cast<double>(i) / RATE);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return beeps;
}

}  // namespace testing_support
