// Which pairs of files a direct merge takes, and the first field that keeps it out; the
// decoding setups it compares, read from the fixtures' parameter sets.
#include "engine/merge_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "engine/bit_reader.h"
#include "engine/ff_holders.h"
#include "engine/parameter_sets.h"
#include "tests/support/media_check.h"

using testing_support::fixture;
using testing_support::run_command;
using testing_support::temp_dir;

namespace {

struct PairCase {
    const char* second;
    const char* field;  // "" when the pair is compatible
};

class DirectMergeCheck : public ::testing::TestWithParam<PairCase> {};

TEST_P(DirectMergeCheck, NamesTheFirstFieldThatDiffers) {
    const auto& c = GetParam();
    const MergeCheck r = direct_merge_compatible({fixture("h264_aac.mp4"), fixture(c.second)});
    EXPECT_EQ(r.compatible, std::string(c.field).empty());
    EXPECT_EQ(r.field, c.field);
    if (!r.compatible) {
        EXPECT_EQ(r.index, 1u);
        EXPECT_NE(r.first_value, r.second_value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, DirectMergeCheck,
    ::testing::Values(PairCase{"copy_h264_aac_next.mp4", ""}, PairCase{"faststart.mp4", ""},
                      PairCase{"h264_vorbis.mkv", "extension"},
                      PairCase{"copy_h264_aac_small.mp4", "picture size"},
                      // same size and codec, turned 90 degrees by its display matrix
                      PairCase{"numbered_rotated.mp4", "rotation"},
                      PairCase{"copy_mpeg4_aac.mp4", "video codec"},
                      // same codec, 4:4:4 against 4:2:0: the profile already tells them apart
                      PairCase{"copy_h264_444.mp4", "video profile"},
                      PairCase{"copy_h264_aac_48k.mp4", "sample rate"},
                      PairCase{"copy_h264_aac_mono.mp4", "channel count"},
                      PairCase{"mpeg4_aac.mov", "extension"}),
    [](const auto& info) {
        std::string n = info.param.second;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(DirectMergeCheckRules, ExtensionIsComparedExactlyAndLaterPairsCount) {
    const std::string dir = temp_dir();
    const std::string upper = dir + "/clip.MP4";
    std::filesystem::copy_file(fixture("copy_h264_aac_next.mp4"), upper);
    MergeCheck r = direct_merge_compatible({fixture("h264_aac.mp4"), upper});
    EXPECT_EQ(r.field, "extension");

    // The second pair differs: the index names the later file of that pair.
    r = direct_merge_compatible({fixture("h264_aac.mp4"), fixture("copy_h264_aac_next.mp4"),
                                 fixture("copy_h264_aac_48k.mp4")});
    EXPECT_FALSE(r.compatible);
    EXPECT_EQ(r.field, "sample rate");
    EXPECT_EQ(r.index, 2u);

    // Same codec and profile, 4:2:0 against 4:4:4 pictures.
    r = direct_merge_compatible({fixture("copy_ffv1_420.mkv"), fixture("copy_ffv1_444.mkv")});
    EXPECT_EQ(r.field, "pixel format");
    EXPECT_EQ(r.first_value, "yuv420p");
    EXPECT_EQ(r.second_value, "yuv444p");

    r = direct_merge_compatible({fixture("h264_aac.mp4"), fixture("random.bin")});
    EXPECT_EQ(r.field, "unreadable");
    EXPECT_EQ(r.index, 1u);
}

// Pairs a prober cannot tell apart (tests/fixtures/extra_merge_sets.sh): same container,
// codecs, profile, size, pixel format and sound format, but another decoder setup.
struct SetupCase {
    const char* first;
    const char* second;
    ParameterPart part;
    const char* element;  // "" when the pair joins
    const char* first_value;
    const char* second_value;
};

class DecodingSetupCheck : public ::testing::TestWithParam<SetupCase> {};

TEST_P(DecodingSetupCheck, NamesThePartAndTheElementThatDiffer) {
    const auto& c = GetParam();
    const MergeCheck r = direct_merge_compatible({fixture(c.first), fixture(c.second)});
    const bool joins = std::string(c.element).empty();
    ASSERT_EQ(r.compatible, joins)
        << r.field << " " << r.element << ": " << r.first_value << " / " << r.second_value;
    if (joins) return;
    EXPECT_TRUE(r.decoding_setup);
    EXPECT_EQ(r.field, "decoding setup");
    EXPECT_EQ(r.index, 1u);
    EXPECT_EQ(r.part, c.part);
    EXPECT_EQ(r.element, c.element);
    EXPECT_EQ(r.first_value, c.first_value);
    EXPECT_EQ(r.second_value, c.second_value);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, DecodingSetupCheck,
    ::testing::Values(
        SetupCase{"ms_h264_cabac.mp4", "ms_h264_cavlc.mp4", ParameterPart::H264_PICTURE,
                  "entropy_coding_mode_flag", "CABAC", "CAVLC"},
        SetupCase{"ms_h264_ref1.mp4", "ms_h264_ref3.mp4", ParameterPart::H264_SEQUENCE,
                  "max_num_ref_frames", "1", "3"},
        // No codec-private data in the container: the sets come from the stream.
        SetupCase{"ms_h264_cabac.ts", "ms_h264_cavlc.ts", ParameterPart::H264_PICTURE,
                  "entropy_coding_mode_flag", "CABAC", "CAVLC"},
        SetupCase{"ms_h264_cabac.mp4", "ms_h264_adts.mp4", ParameterPart::AUDIO_SETUP,
                  "AudioSpecificConfig", "12 10 56 e5 00", "12 10"},
        SetupCase{"ms_mpeg4_asp.avi", "ms_mpeg4_qpel.avi", ParameterPart::MPEG4_VIDEO_LAYER,
                  "quarter_sample", "0", "1"},
        SetupCase{"ms_mpeg4_asp.avi", "ms_mpeg4_bframes.avi", ParameterPart::MPEG4_VIDEO_LAYER,
                  "low_delay", "1: no B-VOPs", "0: B-VOPs"},
        // The other way round: the later file's value comes second.
        SetupCase{"ms_h264_cavlc.mp4", "ms_h264_cabac.mp4", ParameterPart::H264_PICTURE,
                  "entropy_coding_mode_flag", "CAVLC", "CABAC"},
        // Apart in the usability data's timing only (time_scale 50 against 100).
        SetupCase{"ms_h264_cabac.mp4", "ms_h264_timescale.mp4", ParameterPart::H264_SEQUENCE, "",
                  "", ""},
        SetupCase{"ms_h264_cabac.ts", "ms_h264_cabac.ts", ParameterPart::H264_SEQUENCE, "", "", ""},
        SetupCase{"ms_mpeg4_qpel.avi", "ms_mpeg4_qpel.avi", ParameterPart::H264_SEQUENCE, "", "",
                  ""}),
    [](const auto& info) {
        std::string n = std::string(info.param.first) + "_" + info.param.second;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// The codec-private data and the first key packet of a file's video stream.
struct VideoBytes {
    std::vector<uint8_t> extradata;
    std::vector<uint8_t> key_packet;
};

VideoBytes video_bytes_of(const std::string& path) {
    VideoBytes bytes;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) != 0) return bytes;
    ff::InputPtr in(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) return bytes;
    const int index = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) return bytes;
    const AVCodecParameters* par = raw->streams[index]->codecpar;
    bytes.extradata.assign(par->extradata, par->extradata + par->extradata_size);
    ff::PacketPtr packet(av_packet_alloc());
    while (av_read_frame(raw, packet.get()) >= 0) {
        const bool key = packet->stream_index == index && (packet->flags & AV_PKT_FLAG_KEY);
        if (key) bytes.key_packet.assign(packet->data, packet->data + packet->size);
        av_packet_unref(packet.get());
        if (key) break;
    }
    return bytes;
}

std::map<std::string, std::string> values_of(const DecodingSetup& setup) {
    std::map<std::string, std::string> values;
    for (const DecodingField& f : setup.fields) values.emplace(f.name, f.value);
    return values;
}

// Every value the parser reads from a fixture's sequence and picture set, against what
// FFmpeg's own header tracer prints for the same sets: a slip of one bit anywhere shows.
TEST(H264ParameterSets, AgreeWithFfmpegsHeaderTrace) {
    for (const char* name : {"h264_aac.mp4", "copy_h264_444.mp4", "ms_h264_cavlc.mp4",
                             "ms_h264_ref3.mp4", "ms_h264_timescale.mp4", "ms_h264_cabac.ts"}) {
        SCOPED_TRACE(name);
        const VideoBytes bytes = video_bytes_of(fixture(name));
        const DecodingSetup setup =
            h264_setup_from_extradata(bytes.extradata.data(), bytes.extradata.size());
        ASSERT_TRUE(setup.read()) << setup.failure;

        const auto trace =
            run_command({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "debug", "-i",
                         fixture(name), "-map", "0:v:0", "-c", "copy", "-bsf:v", "trace_headers",
                         "-frames:v", "1", "-f", "null", "-"});
        // "[trace_headers @ 0x...] 96   entropy_coding_mode_flag   1 = 1", per set, first
        // sighting kept.
        std::map<std::string, std::string> traced[2];
        int set = -1;
        const std::regex element(R"(\[trace_headers @ [^\]]*\] +\d+ +(\w+) +[01]+ = (-?\d+))");
        std::istringstream lines(trace.err);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("Sequence Parameter Set") != std::string::npos) set = 0;
            if (line.find("Picture Parameter Set") != std::string::npos) set = 1;
            if (line.find("Slice Header") != std::string::npos) break;
            std::smatch m;
            if (set >= 0 && std::regex_search(line, m, element)) traced[set].emplace(m[1], m[2]);
        }
        ASSERT_FALSE(traced[0].empty()) << trace.err.substr(0, 2000);
        ASSERT_FALSE(traced[1].empty());

        int compared = 0;
        for (const DecodingField& f : setup.fields) {
            const auto& sets = traced[f.part == ParameterPart::H264_PICTURE ? 1 : 0];
            const auto it = sets.find(f.name);
            if (it == sets.end()) continue;
            std::string value = f.value;
            if (f.name == "entropy_coding_mode_flag") value = value == "CABAC" ? "1" : "0";
            EXPECT_EQ(value, it->second) << f.name;
            ++compared;
        }
        // The sets hold some thirty elements a decoder uses; most must have been compared.
        EXPECT_GE(compared, 25);
    }
}

// Values read from the fixtures' codec-private data, and the same setup read from the
// stream's first key packet where the encoder repeats its sets there.
struct ParsedCase {
    const char* file;
    std::map<std::string, std::string> expected;
    bool sets_in_key_packet;
};

TEST(ParameterSetParser, ReadsTheFixturesSetups) {
    const ParsedCase cases[] = {
        {"ms_h264_cabac.mp4",
         {{"profile_idc", "100"},
          {"chroma_format_idc", "1"},
          {"pic_width_in_mbs_minus1", "19"},
          {"pic_height_in_map_units_minus1", "14"},
          {"frame_mbs_only_flag", "1"},
          {"max_num_ref_frames", "4"},
          {"bitstream_restriction_flag", "1"},
          {"max_num_reorder_frames", "2"},
          {"entropy_coding_mode_flag", "CABAC"},
          {"weighted_bipred_idc", "2"},
          {"transform_8x8_mode_flag", "1"}},
         false},
        // 4:4:4: the chroma format decides how many scaling lists the picture set may send.
        {"copy_h264_444.mp4",
         {{"profile_idc", "244"}, {"chroma_format_idc", "3"}, {"separate_colour_plane_flag", "0"}},
         false},
        {"ms_h264_cavlc.ts", {{"entropy_coding_mode_flag", "CAVLC"}}, true},
        {"ms_mpeg4_qpel.avi",
         {{"quarter_sample", "1"},
          {"low_delay", "1: no B-VOPs"},
          {"vop_time_increment_resolution", "25"},
          {"video_object_layer_shape", "0"},
          {"interlaced", "0"},
          {"quant_type", "0: H.263"},
          {"data_partitioned", "0"},
          {"DivX packed bitstream", "0"}},
         true},
        {"ms_mpeg4_bframes.avi", {{"quarter_sample", "0"}, {"low_delay", "0: B-VOPs"}}, true},
    };
    for (const ParsedCase& c : cases) {
        SCOPED_TRACE(c.file);
        const VideoBytes bytes = video_bytes_of(fixture(c.file));
        const bool h264 = std::string(c.file).find("h264") != std::string::npos;
        const DecodingSetup setup =
            h264 ? h264_setup_from_extradata(bytes.extradata.data(), bytes.extradata.size())
                 : mpeg4_setup(bytes.extradata.data(), bytes.extradata.size());
        ASSERT_TRUE(setup.read()) << setup.failure;
        const auto values = values_of(setup);
        for (const auto& [name, value] : c.expected) {
            const auto it = values.find(name);
            ASSERT_NE(it, values.end()) << name;
            EXPECT_EQ(it->second, value) << name;
        }

        ASSERT_FALSE(bytes.key_packet.empty());
        const int length_size =
            h264 ? h264_nal_length_size(bytes.extradata.data(), bytes.extradata.size()) : 0;
        const DecodingSetup in_stream =
            h264 ? h264_setup_from_packet(bytes.key_packet.data(), bytes.key_packet.size(),
                                          length_size)
                 : mpeg4_setup(bytes.key_packet.data(), bytes.key_packet.size());
        EXPECT_EQ(in_stream.read(), c.sets_in_key_packet) << in_stream.failure;
        if (c.sets_in_key_packet) {
            const SetupDifference d =
                first_difference(setup, in_stream, ParameterPart::H264_SEQUENCE);
            EXPECT_FALSE(d.differs) << d.name << ": " << d.first_value << " / " << d.second_value;
        }
    }
}

TEST(ParameterSetParser, RefusesWhatItCannotRead) {
    // An avcC record whose first set runs past its end, and Annex B data with no sets.
    const uint8_t short_avcc[] = {1, 100, 0, 13, 0xff, 0xe1, 0, 40, 0x67, 0x64};
    EXPECT_FALSE(h264_setup_from_extradata(short_avcc, sizeof short_avcc).read());
    const uint8_t slice_only[] = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00};
    EXPECT_FALSE(h264_setup_from_packet(slice_only, sizeof slice_only, 0).read());
    const uint8_t no_vol[] = {0, 0, 1, 0xb0, 0xf1, 0, 0, 1, 0xb6, 0x10};
    EXPECT_FALSE(mpeg4_setup(no_vol, sizeof no_vol).read());
    // An unreadable setup is never taken as the same as another one, itself included.
    const DecodingSetup unread = h264_setup_from_extradata(nullptr, 0);
    EXPECT_TRUE(first_difference(unread, unread, ParameterPart::H264_SEQUENCE).differs);
}

// The bit patterns of the H.264 syntax's codes (its tables 9-1 and 9-3) and the removal of
// emulation-prevention bytes.
TEST(BitReader, ReadsExpGolombCodesAndRemovesEmulationPrevention) {
    // 1 | 010 | 011 | 00100 | 00101 | 0001000 -> ue 0 1 2 3 4 7, then se of 010 011 00100.
    const uint8_t codes[] = {0b10100110, 0b01000010, 0b10001000, 0b01001100, 0b10000000};
    CBitReader r(codes, sizeof codes);
    for (uint32_t expected : {0u, 1u, 2u, 3u, 4u, 7u}) EXPECT_EQ(r.ue(), expected);
    EXPECT_EQ(r.se(), 1);
    EXPECT_EQ(r.se(), -1);
    EXPECT_EQ(r.se(), 2);
    EXPECT_FALSE(r.failed());
    r.bits(8);
    EXPECT_TRUE(r.failed());

    const uint8_t escaped[] = {0x25, 0, 0, 3, 1, 0, 0, 3, 0, 0, 3};
    EXPECT_EQ(unescape_rbsp(escaped, sizeof escaped),
              (std::vector<uint8_t>{0x25, 0, 0, 1, 0, 0, 0, 0}));
}

}  // namespace
