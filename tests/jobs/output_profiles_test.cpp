/*
 * Tests the output profile tables and the text parsing behind the cut and merge dialogs. There are
 * seven presets, each with a label, an extension and codec names. Each dialog has value lists with
 * a default entry. Parsers turn list texts into bit rates, sizes, frame rates and channel counts.
 * The data moves from the dialog's OutputChoices through store_output_choices into OutputSettings.
 * From there, profile_of_settings turns the settings into the OutputProfile a job uses. Cut and
 * merge differ in their lists and in how frame rate and channels are taken, so the tests take the
 * launcher as a parameter throughout.
 */
#include "jobs/output_profiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace {

TEST(OutputPresets, LabelsGiveExtensionsAndCodecIds) {
    struct Row {
        const char* extension;
        AVCodecID video;
        AVCodecID audio;
    };
    // The expected table has one row per preset, in preset order. Its size is fixed by
    // OUTPUT_PRESET_COUNT, so adding a preset without a row fails to compile or leaves a zeroed
    // row that fails.
    const Row expected[OUTPUT_PRESET_COUNT] = {
        {".mp4", AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC},
        {".mp4", AV_CODEC_ID_H264, AV_CODEC_ID_AAC},
        {".avi", AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP3},
        {".flv", AV_CODEC_ID_FLV1, AV_CODEC_ID_MP3},
        {".wmv", AV_CODEC_ID_WMV2, AV_CODEC_ID_WMAV2},
        {".mov", AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC},
        {".mkv", AV_CODEC_ID_H264, AV_CODEC_ID_VORBIS},
    };
    // The format list is built from the preset labels in preset order, with the first preset as
    // the default. A list index is therefore also an index into OUTPUT_PRESETS.
    const ValueList formats = format_list();
    ASSERT_EQ(formats.entries.size(), static_cast<size_t>(OUTPUT_PRESET_COUNT));
    EXPECT_EQ(formats.default_index, 0);
    for (int i = 0; i < OUTPUT_PRESET_COUNT; ++i) {
        SCOPED_TRACE(formats.entries[i]);
        EXPECT_EQ(formats.entries[i], OUTPUT_PRESETS[i].label);
        EXPECT_EQ(extension_from_label(formats.entries[i]), expected[i].extension);
        EXPECT_EQ(video_codec_id_from_name(OUTPUT_PRESETS[i].video_codec_name), expected[i].video);
        EXPECT_EQ(audio_codec_id_from_name(OUTPUT_PRESETS[i].audio_codec_name), expected[i].audio);
    }
    // The label texts are pinned exactly, because extension_from_label and find_list_entry work on
    // this exact text.
    EXPECT_EQ(formats.entries[4], "WMV - Windos Media Video (*.wmv)");
    EXPECT_EQ(formats.entries[1], "MP4 - (H264 AAC) AVC(*.mp4)");
}

// Labels with no dot give an empty extension. The expected values show the extension taken after
// the last dot, and from "(*.mpeg)" the result is ".mpe". Codec names are matched case-sensitively
// against each kind's own names, so an audio name passed as video, or the reverse, gives
// AV_CODEC_ID_NONE.
TEST(OutputPresets, OddLabelsAndCodecNames) {
    EXPECT_EQ(extension_from_label("no dot at all"), "");
    EXPECT_EQ(extension_from_label("Clip (*.mpeg)"), ".mpe");
    EXPECT_EQ(extension_from_label("a.b.ts"), ".ts");
    EXPECT_EQ(video_codec_id_from_name("h.264"), AV_CODEC_ID_NONE);  // case-sensitive
    EXPECT_EQ(video_codec_id_from_name("AAC"), AV_CODEC_ID_NONE);
    EXPECT_EQ(audio_codec_id_from_name("MPEG4"), AV_CODEC_ID_NONE);
    EXPECT_EQ(audio_codec_id_from_name(""), AV_CODEC_ID_NONE);
}

// Pins each list's entries in order and its default. The default index must lie inside the list,
// because callers index the entries with it directly.
TEST(ValueLists, EntriesAndDefaultsOfBothDialogs) {
    struct Case {
        const char* what;
        ValueList list;
        std::vector<std::string> entries;
        const char* default_entry;
    };
    const std::vector<std::string> video_rates = {
        "1500 kbps", "2000 kbps", "2500 kbps",  "3000 kbps",  "4000 kbps", "5000 kbps",
        "6000 kbps", "8000 kbps", "12000 kbps", "16000 kbps", "20000 kbps"};
    const std::vector<std::string> sizes = {"320*240", "640*480",  "720*480",  "720*576",
                                            "960*540", "1024*768", "1280*720", "1920*1080"};
    // The video rate and size lists are shared by both dialogs. The frame rate, audio rate and
    // sample rate lists differ. The cut's frame-rate list starts with the given keep text. The
    // merge's sample-rate list starts at 44100 Hz, so its default is index 0 while the cut's is
    // index 2.
    const Case cases[] = {
        {"cut video rate", video_rate_list(JobLauncher::CUT), video_rates, "3000 kbps"},
        {"merge video rate", video_rate_list(JobLauncher::MERGE), video_rates, "3000 kbps"},
        {"cut size", picture_size_list(JobLauncher::CUT), sizes, "320*240"},
        {"merge size", picture_size_list(JobLauncher::MERGE), sizes, "320*240"},
        {"cut frame rate",
         frame_rate_list(JobLauncher::CUT, "Keep source"),
         {"Keep source", "8.0 fps", "10.0 fps", "12.0 fps", "14.985 fps", "15.0 fps", "23.975 fps",
          "24.0 fps", "25.0 fps", "29.97 fps", "30.0 fps", "50.0 fps", "60.0 fps"},
         "Keep source"},
        {"merge frame rate",
         frame_rate_list(JobLauncher::MERGE, "Keep source"),
         {"10.0 fps", "15.0 fps", "20.0 fps", "23.975 fps", "24.0 fps", "25.0 fps", "29.97 fps",
          "30.0 fps", "50.0 fps", "60.0 fps"},
         "29.97 fps"},
        {"cut audio rate",
         audio_rate_list(JobLauncher::CUT),
         {"32 kbps", "64 kbps", "96 kbps", "128 kbps", "160 kbps", "192 kbps", "256 kbps",
          "320 kbps"},
         "128 kbps"},
        {"merge audio rate",
         audio_rate_list(JobLauncher::MERGE),
         {"64 kbps", "96 kbps", "128 kbps", "160 kbps", "192 kbps", "256 kbps", "320 kbps"},
         "192 kbps"},
        {"cut sample rate",
         sample_rate_list(JobLauncher::CUT),
         {"22050 Hz", "32000 Hz", "44100 Hz", "48000 Hz"},
         "44100 Hz"},
        {"merge sample rate",
         sample_rate_list(JobLauncher::MERGE),
         {"44100 Hz", "48000 Hz", "22050 Hz", "32000 Hz"},
         "44100 Hz"},
        {"channels", channel_list(), {"1 Channel Mono", "2 Channel Stereo"}, "2 Channel Stereo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.list.entries, c.entries);
        ASSERT_GE(c.list.default_index, 0);
        ASSERT_LT(c.list.default_index, static_cast<int>(c.list.entries.size()));
        EXPECT_EQ(c.list.entries[c.list.default_index], c.default_entry);
    }
}

// Matching is by whole, exact text. A different case, a missing unit, or an entry from the other
// dialog's list gives -1.
TEST(ValueLists, FindEntryIsExact) {
    const ValueList rates = audio_rate_list(JobLauncher::MERGE);
    EXPECT_EQ(find_list_entry(rates, "64 kbps"), 0);
    EXPECT_EQ(find_list_entry(rates, "320 kbps"), 6);
    EXPECT_EQ(find_list_entry(rates, "32 kbps"), -1);  // the cut dialog's entry only
    EXPECT_EQ(find_list_entry(rates, "64 KBPS"), -1);
    EXPECT_EQ(find_list_entry(rates, "64"), -1);
    // The keep text is entry 0 only in the cut's frame-rate list. The merge list has no such
    // entry.
    EXPECT_EQ(find_list_entry(frame_rate_list(JobLauncher::CUT, "Original"), "Original"), 0);
    EXPECT_EQ(find_list_entry(frame_rate_list(JobLauncher::MERGE, "Original"), "Original"), -1);
}

TEST(ParseRateText, KbpsAndHzTexts) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // The number is read from the front; leading spaces and trailing junk before the unit are
    // allowed. It must be followed by a space and exactly "kbps" or "Hz", otherwise the result is
    // 0. A kbps value is multiplied by 1000 and truncated, so 1.5 kbps gives 1500 and 0.0015 gives
    // 1. An Hz value is read as an integer. Results outside int32_t saturate, and NaN gives 0.
    const Case cases[] = {
        {"2500 kbps", 2500000},
        {"128 kbps", 128000},
        {"20000 kbps", 20000000},
        {"32 kbps", 32000},
        {"44100 Hz", 44100},
        {"22050 Hz", 22050},
        {"1.5 kbps", 1500},
        {"0.0015 kbps", 1},  // truncated toward zero
        {"  96 kbps", 96000},
        {"12abc kbps", 12000},
        {"44100.9 Hz", 44100},  // sample rates read as integers
        // The unit without a number, with or without its space, and no unit at all.
        {" kbps", 0},
        {"kbps", 0},
        {" Hz", 0},
        {"Hz", 0},
        {"", 0},
        {"3000", 0},
        {"3000kbps", 0},
        {"3000 KBPS", 0},
        {"fast kbps", 0},
        // Beyond 32 bits: the nearest end of the range, never undefined behaviour.
        {"99999999 kbps", 2147483647},
        {"1e300 kbps", 2147483647},
        {"-99999999 kbps", -2147483647 - 1},
        {"nan kbps", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_rate_text(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(ParseSizeText, WidthStarHeight) {
    struct Case {
        const char* text;
        bool ok;
        int32_t width;
        int32_t height;
    };
    // The text must contain a '*' with something on both sides. Sides that do not start with
    // digits read as 0 but are still accepted, and anything after a second '*' is ignored.
    const Case cases[] = {
        {"720*576", true, 720, 576},
        {"1280*720", true, 1280, 720},
        {"1920*1080", true, 1920, 1080},
        {"320*240", true, 320, 240},
        {"abc*def", true, 0, 0},
        {"640*480*2", true, 640, 480},
        {"*480", false, 0, 0},
        {"640*", false, 0, 0},
        {"*", false, 0, 0},
        {"640x480", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<PictureSize> size = parse_size_text(c.text);
        ASSERT_EQ(size.has_value(), c.ok);
        if (size) {
            EXPECT_EQ(size->width, c.width);
            EXPECT_EQ(size->height, c.height);
        }
    }
}

TEST(FrameRateFromText, EveryOfferedRateHasItsValue) {
    struct Case {
        const char* text;
        double fps;
    };
    // Every rate either dialog lists, including 20.0 fps, which only the merge list has, maps to
    // its number exactly as printed.
    const Case cases[] = {
        {"8.0 fps", 8.0},   {"10.0 fps", 10.0},   {"12.0 fps", 12.0},     {"14.985 fps", 14.985},
        {"15.0 fps", 15.0}, {"20.0 fps", 20.0},   {"23.975 fps", 23.975}, {"24.0 fps", 24.0},
        {"25.0 fps", 25.0}, {"29.97 fps", 29.97}, {"30.0 fps", 30.0},     {"50.0 fps", 50.0},
        {"60.0 fps", 60.0},
    };
    for (const Case& c : cases) {
        const std::optional<double> fps = frame_rate_from_text(c.text);
        ASSERT_TRUE(fps.has_value()) << c.text;
        EXPECT_EQ(*fps, c.fps) << c.text;
    }
    // Every rate either dialog offers has a row, apart from the cut's "keep the source" entry.
    for (JobLauncher launcher : {JobLauncher::CUT, JobLauncher::MERGE}) {
        const ValueList list = frame_rate_list(launcher, "Original frame rate");
        // The cut list's entry 0 is the keep text, so the check starts at index 1 for the cut and
        // 0 for the merge.
        for (size_t i = launcher == JobLauncher::CUT ? 1 : 0; i < list.entries.size(); ++i) {
            EXPECT_TRUE(frame_rate_from_text(list.entries[i]).has_value()) << list.entries[i];
        }
    }
    // The text must match a known entry exactly. A missing unit, an upper-case unit, "30" without
    // ".0", and a leading space are all refused.
    for (const char* text :
         {"Original frame rate", "", "29.97", "29.97 FPS", "30 fps", " 8.0 fps"}) {
        EXPECT_FALSE(frame_rate_from_text(text).has_value()) << '"' << text << '"';
    }
}

TEST(ChannelCount, FromChannelText) {
    EXPECT_EQ(channel_count_from_text("1 Channel Mono"), 1);
    EXPECT_EQ(channel_count_from_text("2 Channel Stereo"), 2);
    // A text without a leading channel count gives no value rather than a guess.
    EXPECT_FALSE(channel_count_from_text("Stereo").has_value());
}

TEST(OutputSettingsRecords, MergeDefaults) {
    const OutputSettings s = default_merge_settings();
    EXPECT_EQ(s.audio_rate_bps, 192000);
    EXPECT_EQ(s.sample_rate_hz, 44100);
    EXPECT_EQ(s.channel_count, 2);
    EXPECT_EQ(s.video_rate_bps, 3000000);
    EXPECT_EQ(s.frame_width, 320);
    EXPECT_EQ(s.frame_height, 240);
    EXPECT_EQ(s.frame_rate_text, "29.97 fps");
    EXPECT_EQ(s.video_codec_name, "MPEG4");
    EXPECT_EQ(s.audio_codec_name, "AAC");
}

// The merge dialog's defaults, stored into empty settings, reproduce default_merge_settings field
// by field. The copy method is switched on by default.
TEST(StoreOutputChoices, MergeDefaultsGiveTheMergeRecord) {
    OutputSettings stored;
    const OutputChoices choices = default_output_choices(JobLauncher::MERGE, "unused");
    EXPECT_TRUE(choices.direct_method);
    EXPECT_TRUE(store_output_choices(choices, stored));
    const OutputSettings expected = default_merge_settings();
    EXPECT_EQ(stored.audio_rate_bps, expected.audio_rate_bps);
    EXPECT_EQ(stored.sample_rate_hz, expected.sample_rate_hz);
    EXPECT_EQ(stored.channel_count, expected.channel_count);
    EXPECT_EQ(stored.video_rate_bps, expected.video_rate_bps);
    EXPECT_EQ(stored.frame_width, expected.frame_width);
    EXPECT_EQ(stored.frame_height, expected.frame_height);
    EXPECT_EQ(stored.frame_rate_text, expected.frame_rate_text);
    EXPECT_EQ(stored.video_codec_name, expected.video_codec_name);
    EXPECT_EQ(stored.audio_codec_name, expected.audio_codec_name);
    EXPECT_TRUE(stored.direct_method);
}

// A bad size makes store_output_choices return false, but only the picture size keeps its earlier
// value. The other fields are still written. Preset -1 leaves the stored codec names alone. The
// audio rate falls back to the cut default of 128 kbps, and channels to CUT_CHANNEL_COUNT.
TEST(StoreOutputChoices, BadSizeKeepsPreviousPictureAndStoresTheRest) {
    OutputSettings stored;
    stored.frame_width = 1280;
    stored.frame_height = 720;
    stored.video_codec_name = "WMV2";
    stored.audio_codec_name = "WMA8";
    OutputChoices choices = default_output_choices(JobLauncher::CUT, "Keep");
    choices.direct_method = false;
    choices.preset_index = -1;  // nothing selected: codec names stay
    choices.size_text = "*480";
    choices.video_rate_text = "8000 kbps";
    choices.sample_rate_text = "48000 Hz";
    EXPECT_FALSE(store_output_choices(choices, stored));
    EXPECT_EQ(stored.frame_width, 1280);
    EXPECT_EQ(stored.frame_height, 720);
    EXPECT_EQ(stored.video_codec_name, "WMV2");
    EXPECT_EQ(stored.audio_codec_name, "WMA8");
    EXPECT_EQ(stored.video_rate_bps, 8000000);
    EXPECT_EQ(stored.audio_rate_bps, 128000);
    EXPECT_EQ(stored.sample_rate_hz, 48000);
    EXPECT_EQ(stored.channel_count, CUT_CHANNEL_COUNT);
    EXPECT_EQ(stored.frame_rate_text, "Keep");
    EXPECT_FALSE(stored.direct_method);
}

TEST(ProfileOfSettings, FrameRateOfEachLauncher) {
    struct Case {
        JobLauncher launcher;
        const char* frame_rate_text;
        double expected;
    };
    // For the cut, any frame-rate text that is not a known rate gives 0, meaning the source's
    // rate. A known rate is used even when the cut list does not offer it, as 20.0 fps shows.
    const Case cases[] = {
        // The cut's "keep the source's rate" entry, whatever its language text, gives 0.
        {JobLauncher::CUT, "Keep original", 0.0}, {JobLauncher::CUT, "保持原帧率", 0.0},
        {JobLauncher::CUT, "29.97 fps", 29.97},   {JobLauncher::CUT, "20.0 fps", 20.0},
        {JobLauncher::MERGE, "29.97 fps", 29.97}, {JobLauncher::MERGE, "14.985 fps", 14.985},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame_rate_text);
        OutputSettings settings = default_merge_settings();
        settings.frame_rate_text = c.frame_rate_text;
        EXPECT_EQ(profile_of_settings(settings, c.launcher).frame_rate, c.expected);
    }
}

// For every preset and both methods, the codec ids follow the preset. The rates, size and frame
// rate follow the stored choices. The cut always gives two channels and the default 3000 kbps
// video rate.
TEST(ProfileOfSettings, CutWithEveryPresetAndMethod) {
    // These two tables repeat the preset codec columns of the first test in preset order, and are
    // indexed by preset.
    const AVCodecID videos[] = {AV_CODEC_ID_MPEG4, AV_CODEC_ID_H264, AV_CODEC_ID_MPEG4,
                                AV_CODEC_ID_FLV1,  AV_CODEC_ID_WMV2, AV_CODEC_ID_MPEG4,
                                AV_CODEC_ID_H264};
    const AVCodecID audios[] = {AV_CODEC_ID_AAC,   AV_CODEC_ID_AAC,   AV_CODEC_ID_MP3,
                                AV_CODEC_ID_MP3,   AV_CODEC_ID_WMAV2, AV_CODEC_ID_AAC,
                                AV_CODEC_ID_VORBIS};
    for (int preset = 0; preset < OUTPUT_PRESET_COUNT; ++preset) {
        for (bool direct : {true, false}) {
            SCOPED_TRACE(testing::Message() << "preset " << preset << " direct " << direct);
            OutputChoices choices = default_output_choices(JobLauncher::CUT, "Keep");
            choices.preset_index = preset;
            choices.direct_method = direct;
            choices.size_text = "1920*1080";
            choices.audio_rate_text = "32 kbps";
            choices.sample_rate_text = "22050 Hz";
            choices.frame_rate_text = "14.985 fps";
            OutputSettings settings;
            ASSERT_TRUE(store_output_choices(choices, settings));
            const OutputProfile p = profile_of_settings(settings, JobLauncher::CUT);
            EXPECT_EQ(p.video_codec_id, videos[preset]);
            EXPECT_EQ(p.audio_codec_id, audios[preset]);
            EXPECT_EQ(p.video_bit_rate, 3000000);
            EXPECT_EQ(p.width, 1920);
            EXPECT_EQ(p.height, 1080);
            EXPECT_EQ(p.frame_rate, 14.985);
            EXPECT_EQ(p.audio_bit_rate, 32000);
            EXPECT_EQ(p.sample_rate, 22050);
            EXPECT_EQ(p.channels, 2);
        }
    }
}

// The merge dialog's choices become the profile: its defaults, and preset 6 in mono.
TEST(ProfileOfSettings, MergeChoices) {
    struct Case {
        const char* what;
        int preset;
        int channels;
        AVCodecID video, audio;
    };
    const Case cases[] = {
        {"defaults", 0, 2, AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC},
        {"preset 6 in mono", 6, 1, AV_CODEC_ID_H264, AV_CODEC_ID_VORBIS},
    };
    // Unlike the cut, the merge profile takes its channel count from the choices, so preset 6 in
    // mono gives 1. The other values are the merge list defaults.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OutputChoices choices = default_output_choices(JobLauncher::MERGE, "");
        choices.direct_method = false;
        choices.preset_index = c.preset;
        choices.channel_count = c.channels;
        OutputSettings settings = default_merge_settings();
        ASSERT_TRUE(store_output_choices(choices, settings));
        const OutputProfile p = profile_of_settings(settings, JobLauncher::MERGE);
        EXPECT_EQ(p.video_codec_id, c.video);
        EXPECT_EQ(p.audio_codec_id, c.audio);
        // The merge dialog's list defaults (jobs/output_profiles.cpp's lists).
        EXPECT_EQ(p.video_bit_rate, 3000000);
        EXPECT_EQ(p.width, 320);
        EXPECT_EQ(p.height, 240);
        EXPECT_EQ(p.frame_rate, 29.97);
        EXPECT_EQ(p.audio_bit_rate, 192000);
        EXPECT_EQ(p.sample_rate, 44100);
        EXPECT_EQ(p.channels, c.channels);
    }
}

}  // namespace
