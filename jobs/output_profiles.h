// The output profile vocabulary shared by the settings dialogs, the launchers and the CLI:
// presets, the offered value lists, the text parsers and the mapping onto a job's profile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/job_request.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

// Which launcher (and so which dialog's lists and rules) a call is about.
enum class JobLauncher { CUT, MERGE };

// One entry of the format list: label as shown, codec names used as keys of the codec tables.
struct OutputPreset {
    const char* label;
    const char* video_codec_name;
    const char* audio_codec_name;
};

constexpr int OUTPUT_PRESET_COUNT = 7;

// The seven presets in list order (the index is the preset number).
extern const OutputPreset OUTPUT_PRESETS[OUTPUT_PRESET_COUNT];

// Channel count of a cut: the cut dialog offers no choice.
constexpr int32_t CUT_CHANNEL_COUNT = 2;

// A drop-down list's entries in order and the index selected when the dialog opens.
struct ValueList {
    std::vector<std::string> entries;
    int default_index;
};

// Format list (the seven preset labels, default 0); the same for both dialogs.
ValueList format_list();
// Video bit-rate list ("1500 kbps" ... "20000 kbps", default "3000 kbps").
ValueList video_rate_list(JobLauncher launcher);
// Picture-size list ("320*240" ... "1920*1080", default "320*240").
ValueList picture_size_list(JobLauncher launcher);
// Frame-rate list; the cut list starts with keep_source_text (the language's "keep the
// source's rate" entry), the merge list ignores it and defaults to "29.97 fps".
ValueList frame_rate_list(JobLauncher launcher, const std::string& keep_source_text);
// Audio bit-rate list (cut: from "32 kbps", default "128 kbps"; merge: from "64 kbps",
// default "192 kbps").
ValueList audio_rate_list(JobLauncher launcher);
// Sample-rate list (cut: ascending, default "44100 Hz"; merge: "44100 Hz" first, default 0).
ValueList sample_rate_list(JobLauncher launcher);
// The merge dialog's channel list ("1 Channel Mono", "2 Channel Stereo", default 1).
ValueList channel_list();

// Index of text in list.entries (exact, case-sensitive), or -1 when the list lacks it.
int find_list_entry(const ValueList& list, const std::string& text);

// Bit/s or Hz of a "... kbps" or "... Hz" text; 0 for anything without a number before the unit.
int32_t parse_rate_text(const std::string& text);

// A picture size read from "W*H".
struct PictureSize {
    int32_t width;
    int32_t height;
};

// Width and height of "W*H"; nothing when either side of the first "*" is empty.
std::optional<PictureSize> parse_size_text(const std::string& text);

// Frames per second of a frame-rate list text; nothing for texts without a row (keep source).
std::optional<double> frame_rate_from_text(const std::string& text);

// Channel count of a channel list text (1 or 2); nothing for any other text.
std::optional<int32_t> channel_count_from_text(const std::string& text);

// Extension of a preset label, dot included: the first four characters from its last ".".
std::string extension_from_label(const std::string& label);

// Video codec id of a preset video codec name; AV_CODEC_ID_NONE for unknown names.
AVCodecID video_codec_id_from_name(const std::string& name);

// Audio codec id of a preset audio codec name; AV_CODEC_ID_NONE for unknown names.
AVCodecID audio_codec_id_from_name(const std::string& name);

// The profile a settings dialog's choices stand for, as texts parsed into numbers.
struct OutputSettings {
    int32_t audio_rate_bps = 0;
    int32_t sample_rate_hz = 0;
    int32_t channel_count = 0;
    int32_t video_rate_bps = 0;
    int32_t frame_width = 0;
    int32_t frame_height = 0;
    std::string frame_rate_text;
    std::string video_codec_name;
    std::string audio_codec_name;
    bool direct_method = false;
};

// The merge dialog's defaults as a record (what a merge's choices are stored over).
OutputSettings default_merge_settings();

// The texts a settings dialog holds when its start button is pressed.
struct OutputChoices {
    bool direct_method = true;
    int preset_index = 0;  // outside 0..6: no preset selected, codec names are kept
    std::string video_rate_text;
    std::string size_text;
    std::string frame_rate_text;
    std::string audio_rate_text;
    std::string sample_rate_text;
    int32_t channel_count = CUT_CHANNEL_COUNT;
};

// What a dialog shows when it opens (cut: keep_source_text heads the frame-rate list).
OutputChoices default_output_choices(JobLauncher launcher, const std::string& keep_source_text);

// Stores choices into settings the way the start buttons do; false when the size text did not
// parse, in which case width and height keep their previous values and the rest is stored.
bool store_output_choices(const OutputChoices& choices, OutputSettings& settings);

// The job's re-encoding profile of settings (frame rate, codec ids, rates, size, channels).
OutputProfile profile_of_settings(const OutputSettings& settings, JobLauncher launcher);
