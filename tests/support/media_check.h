// Helpers the tests share: where the test media live, running a command, and
// checking an output with the real tools (ffprobe, a full decode).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace testing_support {

// Full path of a test medium made by tests/fixtures.
std::string fixture(const std::string& name);

// Path of the velmora-cli built with the tests.
std::string cli_path();

// A fresh, empty folder for one test's outputs (removed at the end of the process).
std::string temp_dir();

struct CommandResult {
    int exit_code = -1;
    std::string out;  // stdout
    std::string err;  // stderr
};

// Runs argv (no shell: arguments are passed as they stand) and captures its output.
CommandResult run_command(const std::vector<std::string>& argv);

// Single-quotes a word for the rare test that needs a shell.
std::string shell_quote(const std::string& s);

// A time in whole milliseconds as the command line takes it: "SS.mmm" and "HH:MM:SS.mmm".
std::string seconds_text(int64_t ms);
std::string hms_text(int64_t ms);

// ffprobe -show_format -show_streams as JSON; null json when ffprobe fails.
nlohmann::json ffprobe(const std::string& path);

// The first stream of a type ("video", "audio") in an ffprobe result; null when none.
nlohmann::json stream_of(const nlohmann::json& probe, const std::string& type);

// Presentation times (seconds) of every packet of one stream, e.g. "v:0", in file order.
std::vector<double> packet_pts(const std::string& path, const std::string& stream);

// What a full decode prints at error level: empty means the file decodes cleanly.
std::string decode_errors(const std::string& path);

// The numbers the pictures of the first video stream carry (numbered.mp4 and its kin,
// tests/fixtures/extra_identity.sh: three flat bands of base-16 digits), in presentation
// order, read from a full decode scaled back to 320x240.
std::vector<int> picture_numbers(const std::string& path);

// Every picture of a numbered file in presentation order: its time in seconds from the
// file's start (ffprobe's frame time less the container's start time), its number, and
// whether the decoder marks it a key picture.
struct NumberedPicture {
    double time_s;
    int number;
    bool key;
};
std::vector<NumberedPicture> numbered_pictures(const std::string& path);

// Pitch in Hz of the first sound stream between at_s and at_s + length_s (seconds on the
// file's own time line), from the zero crossings of a mono decode; 0 when there is none.
double tone_hz(const std::string& path, double at_s, double length_s = 0.2);

// Times (seconds, the file's clock) of the white pictures of sync.mp4 and its kin: the
// pictures of the first video stream whose mean luma is above the middle.
std::vector<double> flash_times(const std::string& path);

// Times (seconds, the file's clock) where a beep begins in the first sound stream: the
// first loud sample after at least 0.1 s of silence.
std::vector<double> beep_times(const std::string& path);

}  // namespace testing_support
