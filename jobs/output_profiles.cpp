/*
 * Holds the output presets, the fixed value lists each launcher offers, and the conversions from
 * the lists' display texts to numbers and codec ids. Choices flow one way. default_output_choices
 * picks each list's default text, store_output_choices parses those texts into OutputSettings, and
 * profile_of_settings turns the settings into an OutputProfile with codec ids. Texts are matched
 * exactly, so the list entries, the parsers and the frame-rate and codec tables have to agree
 * character for character.
 */
#include "jobs/output_profiles.h"

#include <cmath>
#include <limits>

#include "preview/lenient_number.h"

// Indexed by OutputChoices::preset_index. The label's last "." gives the output extension, and
// each codec name must appear in VIDEO_CODECS or AUDIO_CODECS, or it maps to AV_CODEC_ID_NONE.
const OutputPreset OUTPUT_PRESETS[OUTPUT_PRESET_COUNT] = {
    {"MP4 - (MPEG4 AAC) MPEG4 (*.mp4)", "MPEG4", "AAC"},
    {"MP4 - (H264 AAC) AVC(*.mp4)", "H.264", "AAC"},
    {"AVI - Video Format (*.avi)", "MPEG4", "MP3"},
    {"FLV - Flash Video (*.flv)", "FLV", "MP3"},
    {"WMV - Windos Media Video (*.wmv)", "WMV2", "WMA8"},
    {"MOV - QuickTime Video(*.mov)", "MPEG4", "AAC"},
    {"MKV - Matroska Video(*.mkv)", "H.264", "VORBIS"},
};

namespace {

struct FrameRateRow {
    const char* text;
    double fps;
};

// Both launchers know every rate either dialog offers ("20.0 fps" is offered by the merge
// dialog only).
constexpr FrameRateRow FRAME_RATES[] = {
    {"8.0 fps", 8.0},   {"10.0 fps", 10.0},   {"12.0 fps", 12.0},     {"14.985 fps", 14.985},
    {"15.0 fps", 15.0}, {"20.0 fps", 20.0},   {"23.975 fps", 23.975}, {"24.0 fps", 24.0},
    {"25.0 fps", 25.0}, {"29.97 fps", 29.97}, {"30.0 fps", 30.0},     {"50.0 fps", 50.0},
    {"60.0 fps", 60.0},
};

struct CodecRow {
    const char* name;
    AVCodecID id;
};

// Names spelled as in OUTPUT_PRESETS; the lookup is exact and case-sensitive.
constexpr CodecRow VIDEO_CODECS[] = {
    {"MPEG4", AV_CODEC_ID_MPEG4},
    {"H.264", AV_CODEC_ID_H264},
    {"FLV", AV_CODEC_ID_FLV1},
    {"WMV2", AV_CODEC_ID_WMV2},
};

constexpr CodecRow AUDIO_CODECS[] = {
    {"AAC", AV_CODEC_ID_AAC},
    {"MP3", AV_CODEC_ID_MP3},
    {"WMA8", AV_CODEC_ID_WMAV2},
    {"VORBIS", AV_CODEC_ID_VORBIS},
};

template <size_t N>
AVCodecID find_codec(const CodecRow (&rows)[N], const std::string& name) {
    // Linear scan; a name not in the table gives AV_CODEC_ID_NONE.
    for (const CodecRow& row : rows) {
        if (name == row.name) return row.id;
    }
    return AV_CODEC_ID_NONE;
}

// Whole-number part of a double held in 32 bits; values beyond the range stick to its ends.
int32_t truncate_to_int32(double value) {
    // NaN has no integer value; it becomes 0 before the cast, whose result would otherwise be
    // undefined.
    if (std::isnan(value)) return 0;
    // Values at or beyond the ends clamp: 3e9 gives INT32_MAX.
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace

ValueList format_list() {
    // Default index 0 selects the first preset.
    ValueList list{{}, 0};
    for (const OutputPreset& preset : OUTPUT_PRESETS) list.entries.emplace_back(preset.label);
    return list;
}

ValueList video_rate_list(JobLauncher) {
    // Default index 3 is "3000 kbps", the same rate default_merge_settings holds.
    return {{"1500 kbps", "2000 kbps", "2500 kbps", "3000 kbps", "4000 kbps", "5000 kbps",
             "6000 kbps", "8000 kbps", "12000 kbps", "16000 kbps", "20000 kbps"},
            3};
}

ValueList picture_size_list(JobLauncher) {
    return {{"320*240", "640*480", "720*480", "720*576", "960*540", "1024*768", "1280*720",
             "1920*1080"},
            0};
}

ValueList frame_rate_list(JobLauncher launcher, const std::string& keep_source_text) {
    if (launcher == JobLauncher::CUT) {
        // The cut's first entry is the caller's keep-source text, which no FRAME_RATES row
        // matches; that is how profile_of_settings gives a cut a rate of 0.
        return {
            {keep_source_text, "8.0 fps", "10.0 fps", "12.0 fps", "14.985 fps", "15.0 fps",
             "23.975 fps", "24.0 fps", "25.0 fps", "29.97 fps", "30.0 fps", "50.0 fps", "60.0 fps"},
            0};
    }
    // Default index 6 is "29.97 fps".
    return {{"10.0 fps", "15.0 fps", "20.0 fps", "23.975 fps", "24.0 fps", "25.0 fps", "29.97 fps",
             "30.0 fps", "50.0 fps", "60.0 fps"},
            6};
}

ValueList audio_rate_list(JobLauncher launcher) {
    if (launcher == JobLauncher::CUT) {
        return {{"32 kbps", "64 kbps", "96 kbps", "128 kbps", "160 kbps", "192 kbps", "256 kbps",
                 "320 kbps"},
                3};
    }
    // The cut's default is "128 kbps" and the merge's is "192 kbps".
    return {{"64 kbps", "96 kbps", "128 kbps", "160 kbps", "192 kbps", "256 kbps", "320 kbps"}, 4};
}

ValueList sample_rate_list(JobLauncher launcher) {
    if (launcher == JobLauncher::CUT) {
        return {{"22050 Hz", "32000 Hz", "44100 Hz", "48000 Hz"}, 2};
    }
    // Both launchers default to "44100 Hz", at index 2 for the cut and index 0 for the merge.
    return {{"44100 Hz", "48000 Hz", "22050 Hz", "32000 Hz"}, 0};
}

ValueList channel_list() {
    // Default index 1, stereo, gives the merge its default count of 2.
    return {{"1 Channel Mono", "2 Channel Stereo"}, 1};
}

// Returns the index of the first exact match or -1; an empty list always gives -1.
int find_list_entry(const ValueList& list, const std::string& text) {
    for (size_t i = 0; i < list.entries.size(); ++i) {
        if (list.entries[i] == text) return static_cast<int>(i);
    }
    return -1;
}

// Example: "1500 kbps" gives 1500 × 1000 = 1500000 and "44100 Hz" gives 44100. Text with neither
// suffix, or with the suffix at position 0, gives 0.
int32_t parse_rate_text(const std::string& text) {
    if (text.empty()) return 0;
    const size_t kbps = text.find(" kbps");
    if (kbps != std::string::npos) {
        if (kbps == 0) return 0;
        // kbps is read as a double so a fractional rate survives the multiply; the product is
        // clamped into 32 bits.
        return truncate_to_int32(read_leading_double(std::string_view(text).substr(0, kbps)) *
                                 1000.0);
    }
    const size_t hz = text.find(" Hz");
    if (hz == std::string::npos || hz == 0) return 0;
    return read_leading_int(std::string_view(text).substr(0, hz));
}

std::optional<PictureSize> parse_size_text(const std::string& text) {
    const size_t star = text.find('*');
    // Needs text on both sides of "*": "*240" and "320*" give nullopt, while "320*240" gives width
    // 320 and height 240.
    if (star == std::string::npos || star == 0 || star + 1 == text.size()) return std::nullopt;
    const std::string_view view = text;
    return PictureSize{read_leading_int(view.substr(0, star)),
                       read_leading_int(view.substr(star + 1))};
}

std::optional<double> frame_rate_from_text(const std::string& text) {
    for (const FrameRateRow& row : FRAME_RATES) {
        if (text == row.text) return row.fps;
    }
    return std::nullopt;
}

std::optional<int32_t> channel_count_from_text(const std::string& text) {
    if (text == "1 Channel Mono") return 1;
    if (text == "2 Channel Stereo") return 2;
    return std::nullopt;
}

std::string extension_from_label(const std::string& label) {
    const size_t dot = label.rfind('.');
    if (dot == std::string::npos) return {};
    // Example: "MP4 - (H264 AAC) AVC(*.mp4)" has its last dot before "mp4)", and four characters
    // from there give ".mp4" without the ")".
    return label.substr(dot, 4);
}

AVCodecID video_codec_id_from_name(const std::string& name) {
    return find_codec(VIDEO_CODECS, name);
}

AVCodecID audio_codec_id_from_name(const std::string& name) {
    return find_codec(AUDIO_CODECS, name);
}

OutputSettings default_merge_settings() {
    // Matches default_output_choices for the merge: "192 kbps", "44100 Hz", stereo, "3000 kbps",
    // "320*240", "29.97 fps" and preset 0's MPEG4 and AAC. output_profile_of starts from these, so
    // a size that will not parse leaves 320 by 240.
    OutputSettings settings;
    settings.audio_rate_bps = 192000;
    settings.sample_rate_hz = 44100;
    settings.channel_count = 2;
    settings.video_rate_bps = 3000000;
    settings.frame_width = 320;
    settings.frame_height = 240;
    settings.frame_rate_text = "29.97 fps";
    settings.video_codec_name = "MPEG4";
    settings.audio_codec_name = "AAC";
    settings.direct_method = false;
    return settings;
}

OutputChoices default_output_choices(JobLauncher launcher, const std::string& keep_source_text) {
    // pick indexes entries by default_index, so each list's default index must lie within its
    // entries.
    auto pick = [](const ValueList& list) { return list.entries[list.default_index]; };
    OutputChoices choices;
    choices.direct_method = true;
    choices.preset_index = format_list().default_index;
    choices.video_rate_text = pick(video_rate_list(launcher));
    choices.size_text = pick(picture_size_list(launcher));
    choices.frame_rate_text = pick(frame_rate_list(launcher, keep_source_text));
    choices.audio_rate_text = pick(audio_rate_list(launcher));
    choices.sample_rate_text = pick(sample_rate_list(launcher));
    // The cut does not read the channel list; it always takes CUT_CHANNEL_COUNT.
    choices.channel_count = launcher == JobLauncher::CUT
                                ? CUT_CHANNEL_COUNT
                                : *channel_count_from_text(pick(channel_list()));
    return choices;
}

bool store_output_choices(const OutputChoices& choices, OutputSettings& settings) {
    settings.direct_method = choices.direct_method;
    // A preset index out of range keeps the codec names already in settings.
    if (choices.preset_index >= 0 && choices.preset_index < OUTPUT_PRESET_COUNT) {
        settings.video_codec_name = OUTPUT_PRESETS[choices.preset_index].video_codec_name;
        settings.audio_codec_name = OUTPUT_PRESETS[choices.preset_index].audio_codec_name;
    }
    settings.video_rate_bps = parse_rate_text(choices.video_rate_text);
    const std::optional<PictureSize> size = parse_size_text(choices.size_text);
    if (size) {
        settings.frame_width = size->width;
        settings.frame_height = size->height;
    }
    settings.frame_rate_text = choices.frame_rate_text;
    settings.audio_rate_bps = parse_rate_text(choices.audio_rate_text);
    settings.sample_rate_hz = parse_rate_text(choices.sample_rate_text);
    settings.channel_count = choices.channel_count;
    // False only when the size text did not parse; a rate text that does not parse is stored as 0
    // and not reported.
    return size.has_value();
}

OutputProfile profile_of_settings(const OutputSettings& settings, JobLauncher launcher) {
    OutputProfile profile;
    profile.video_codec_id = video_codec_id_from_name(settings.video_codec_name);
    profile.video_bit_rate = settings.video_rate_bps;
    profile.height = settings.frame_height;
    profile.width = settings.frame_width;
    // A cut with no row (the "keep the source's rate" entry) asks for the source's rate by 0.
    if (launcher == JobLauncher::CUT) profile.frame_rate = 0.0;
    // Example: "29.97 fps" gives 29.97, and "20.0 fps" is found even though only the merge offers
    // it. For a merge with no matching row, frame_rate keeps OutputProfile's own default.
    if (const std::optional<double> fps = frame_rate_from_text(settings.frame_rate_text)) {
        profile.frame_rate = *fps;
    }
    profile.audio_codec_id = audio_codec_id_from_name(settings.audio_codec_name);
    profile.audio_bit_rate = settings.audio_rate_bps;
    profile.channels = settings.channel_count;
    profile.sample_rate = settings.sample_rate_hz;
    return profile;
}
