// Cuts and merges checked by what they hold: every picture of numbered.mp4 carries its own
// number and every second of its sound its own pitch (tests/fixtures/extra_identity.sh),
// so a cut that starts in the wrong place or sound from the wrong file cannot pass.
#include <gtest/gtest.h>

#include <numeric>
#include <sstream>

#include "engine/job_runner.h"
#include "engine/media_probe.h"
#include "tests/engine/transcode_checks.h"
#include "tests/engine/worker_support.h"
#include "tests/support/media_check.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

using namespace testing_support;

namespace {

constexpr double FPS = 25.0;  // numbered.mp4's recipe

// The pitch of second s of numbered.mp4 (300 + 100 s Hz) and of numbered_next.mp4.
double numbered_tone(double source_s) {
    return 300 + 100 * std::floor(source_s);
}
double next_tone(double source_s) {
    return 2000 + 100 * std::floor(source_s);
}

JobResult run(const JobRequest& request) {
    set_ffmpeg_log_verbose(false);
    CJobRunner runner;
    runner.start(request, {});
    runner.wait();
    return runner.last_result();
}

JobRequest cut_request(const std::string& source, double start, double end, const std::string& out,
                       bool reencode) {
    JobRequest r;
    r.inputs = {{source, start, end}};
    r.output_path = out;
    if (reencode) {
        r.method = JobMethod::REENCODE;
        // H.264 at the source's size and rate (0: keep it), so numbers read back exactly.
        r.profile = {AV_CODEC_ID_H264, 8000000, 320, 240, 0.0, AV_CODEC_ID_AAC, 128000, 44100, 2};
    }
    return r;
}

std::vector<int> run_of(int first, int count) {
    std::vector<int> numbers(static_cast<size_t>(count));
    std::iota(numbers.begin(), numbers.end(), first);
    return numbers;
}

struct CutCase {
    const char* name;
    const char* file;  // numbered.* (the same pictures, sound and key pictures in each)
    double start, end;
};

class CopyCutContent : public ::testing::TestWithParam<CutCase> {};

// A copy cut begins with the key picture at or before the start (never a later one, never
// an earlier one) and holds every picture up to the end; its sound is that of the same
// moments.
TEST_P(CopyCutContent, BeginsAtTheKeyPictureBeforeTheStartWithItsSound) {
    const CutCase& c = GetParam();
    const std::string file = c.file;
    const std::string out = temp_dir() + "/cut" + file.substr(file.rfind('.'));
    const JobResult result = run(cut_request(fixture(file), c.start, c.end, out, false));
    ASSERT_TRUE(result.all_done());
    EXPECT_EQ(decode_errors(out), "");

    // Expected pictures from the source's own decode (ffprobe's times and key flags,
    // the numbers the pictures carry): the key picture at or before the start, and the
    // last picture shown before the end.
    const auto source = numbered_pictures(fixture(file));
    ASSERT_FALSE(source.empty());
    double key = -1;
    int first = -1, last_before_end = -1;
    for (const NumberedPicture& p : source) {
        if (p.key && p.time_s <= c.start + 1e-6) {
            key = p.time_s;
            first = p.number;
        }
        if (p.time_s < c.end - 1e-6) last_before_end = p.number;
    }
    ASSERT_GE(first, 0);
    const std::vector<int> numbers = picture_numbers(out);
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.front(), first) << "the cut begins at the wrong picture";
    // One unbroken run through the end; the copy may carry up to two pictures past it
    // (those decoded before the end in a group with B-frames).
    EXPECT_EQ(numbers, run_of(first, static_cast<int>(numbers.size())));
    EXPECT_GE(numbers.back(), last_before_end) << "the end of the range is lost";
    // Pictures of an open group shown before its key picture cannot decode as in the
    // source: none follows the first key picture (ffprobe's packets, file order).
    const auto packets =
        run_command({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                     "packet=pts_time,flags", "-of", "csv=p=0", out});
    std::istringstream lines(packets.out);
    double first_key_pts = -1;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(',') == std::string::npos) continue;
        const double pts = std::stod(line.substr(0, line.find(',')));
        const bool is_key = line.find(",K") != std::string::npos;
        if (first_key_pts < 0) {
            first_key_pts = pts;
            continue;
        }
        if (is_key) break;
        EXPECT_GE(pts, first_key_pts - 1e-6) << "a picture shown before the first key picture";
    }
    EXPECT_LE(numbers.back(), last_before_end + 2);

    // The output's time 0 is the key picture's moment in the source; the sound runs to
    // the end of the range. Each look lies well inside one second of the source.
    for (const double source_s :
         {std::floor(key) + 0.35, std::floor(key) + 1.35, std::floor(c.end - 0.3) + 0.35}) {
        if (source_s < key + 0.05 || source_s + 0.25 > c.end) continue;
        EXPECT_NEAR(tone_hz(out, source_s - key), numbered_tone(source_s), 5)
            << "sound of source second " << source_s;
    }
}

// The other containers place their key pictures up to 46 ms later than the MP4 (their
// own time stamps): their marks stay clear of the key pictures by more than that.
INSTANTIATE_TEST_SUITE_P(
    Marks, CopyCutContent,
    ::testing::Values(CutCase{"ts_h264_sparse_keys", "numbered_vbr_h264.ts", 7.30, 9.10},
                      CutCase{"ts_h264_first_group", "numbered_vbr_h264.ts", 1.10, 3.00},
                      CutCase{"ts_mpeg2_open_groups", "numbered_vbr_mpeg2.ts", 6.30, 7.70},
                      CutCase{"ps_mpeg2", "numbered_vbr.mpg", 6.30, 7.70},
                      CutCase{"ts_late_start", "numbered_late.ts", 7.30, 9.10},
                      CutCase{"ts_wrapping_clock", "numbered_wrap.ts", 5.30, 7.10},
                      CutCase{"mkv_one_key_no_index", "numbered_one_key.mkv", 4.30, 5.50},
                      CutCase{"mp4_just_before_a_key", "numbered.mp4", 3.04, 5.00},
                      CutCase{"mp4_between_keys", "numbered.mp4", 5.00, 7.00},
                      CutCase{"mp4_on_a_key", "numbered.mp4", 4.52, 6.50},
                      CutCase{"mp4_last_group", "numbered.mp4", 10.80, 11.60},
                      CutCase{"mkv", "numbered.mkv", 5.00, 7.00},
                      CutCase{"avi", "numbered.avi", 8.30, 9.50},
                      CutCase{"mov", "numbered.mov", 5.00, 7.00},
                      CutCase{"flv", "numbered.flv", 8.30, 9.50},
                      CutCase{"wmv", "numbered.wmv", 10.80, 11.60}),
    [](const auto& info) { return std::string(info.param.name); });

// A re-encoded cut begins exactly at the start: its first picture is the first one shown
// at or after the start (the source's own times), its sound that of the same moments.
// Starts on a picture's own time (as the window marks them) keep every picture of the
// range once, the sources' rates being kept; a start inside a picture begins with the
// next one.
TEST(ReencodedCutContent, BeginsExactlyAtTheStart) {
    struct Case {
        const char* name;
        const char* file;
        double mark, end;
        bool on_a_picture;  // the start is moved onto the first picture at or after mark
    };
    const Case cases[] = {{"just_before_a_key", "numbered.mp4", 3.04, 5.00, true},
                          {"between_keys", "numbered.mp4", 5.52, 6.80, true},
                          {"inside_a_picture", "numbered.mp4", 5.53, 6.80, false},
                          {"transport_stream", "numbered_vbr_h264.ts", 7.30, 9.10, true},
                          {"program_stream", "numbered_vbr.mpg", 6.30, 7.70, true},
                          {"one_key_no_index", "numbered_one_key.mkv", 4.30, 5.50, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = numbered_pictures(fixture(c.file));
        double start = c.mark;
        if (c.on_a_picture) {
            for (auto it = source.rbegin(); it != source.rend(); ++it) {
                if (it->time_s >= c.mark - 1e-6) start = it->time_s;
            }
        }
        std::vector<int> expected;
        for (const NumberedPicture& p : source)
            if (p.time_s >= start - 1e-6 && p.time_s < c.end - 1e-6) expected.push_back(p.number);
        ASSERT_FALSE(expected.empty());

        const std::string out = temp_dir() + "/cut.mp4";
        ASSERT_TRUE(run(cut_request(fixture(c.file), start, c.end, out, true)).all_done());
        EXPECT_EQ(decode_errors(out), "");
        const std::vector<int> numbers = picture_numbers(out);
        ASSERT_FALSE(numbers.empty());
        EXPECT_EQ(numbers.front(), expected.front()) << "the cut begins at the wrong picture";
        if (c.on_a_picture) {
            EXPECT_EQ(numbers, expected);
        }
        for (const double source_s : {std::floor(start) + 1.35, std::floor(c.end - 0.3) + 0.35}) {
            if (source_s < start + 0.05 || source_s + 0.25 > c.end) continue;
            EXPECT_NEAR(tone_hz(out, source_s - start), numbered_tone(source_s), 5)
                << "sound of source second " << source_s;
        }
    }
}

// A merge holds each file whole and in order, the sound of each under its own pictures:
// at the join the pitch changes from the first file's last second to the second's first.
TEST(MergeContent, FilesFollowEachOtherWithTheirOwnSound) {
    const std::string a = fixture("numbered.mp4"), b = fixture("numbered_next.mp4");
    for (bool reencode : {false, true}) {
        for (bool b_first : {false, true}) {
            SCOPED_TRACE(testing::Message() << (reencode ? "re-encoded" : "copied")
                                            << (b_first ? ", short file first" : ""));
            const std::string out = temp_dir() + "/merged.mp4";
            JobRequest r;
            r.merge = true;
            const JobInput ia{a, 0.0, 12.0}, ib{b, 0.0, 4.0};
            r.inputs = b_first ? std::vector<JobInput>{ib, ia} : std::vector<JobInput>{ia, ib};
            r.output_path = out;
            if (reencode) {
                r.method = JobMethod::REENCODE;
                r.profile = {AV_CODEC_ID_H264, 8000000, 320,   240, 25.0,
                             AV_CODEC_ID_AAC,  128000,  44100, 2};
            }
            ASSERT_TRUE(run(r).all_done());
            EXPECT_EQ(decode_errors(out), "");

            // 12 s (300 pictures) and 4 s (100 pictures), each numbered from 0.
            std::vector<int> expected = b_first ? run_of(0, 100) : run_of(0, 300);
            const std::vector<int> second = b_first ? run_of(0, 300) : run_of(0, 100);
            expected.insert(expected.end(), second.begin(), second.end());
            EXPECT_EQ(picture_numbers(out), expected);

            const double join = b_first ? 4.0 : 12.0;
            auto first_tone = [&](double s) { return b_first ? next_tone(s) : numbered_tone(s); };
            auto second_tone = [&](double s) { return b_first ? numbered_tone(s) : next_tone(s); };
            EXPECT_NEAR(tone_hz(out, 0.1), first_tone(0.1), 5);
            EXPECT_NEAR(tone_hz(out, join - 0.3), first_tone(join - 0.3), 5) << "before the join";
            EXPECT_NEAR(tone_hz(out, join + 0.1), second_tone(0.1), 5) << "after the join";
            EXPECT_NEAR(tone_hz(out, join + 2.5), second_tone(2.5), 5);
            const double second_length = b_first ? 12.0 : 4.0;
            EXPECT_NEAR(tone_hz(out, join + second_length - 0.3), second_tone(second_length - 0.3),
                        5)
                << "at the end";
        }
    }
}

}  // namespace

// A re-encoded merge whose first file has no sound: every picture of both files, a
// sound track that is silent under the first and holds the second's sound under its
// pictures, the length the sum.
TEST(MergeContent, ASilentFirstFileGetsSilenceUntilTheSoundComes) {
    const std::string silent = fixture("numbered_silent.mp4"), next = fixture("numbered_next.mp4");
    const double silent_s = probe_media(silent).duration_us / 1e6;
    const std::string out = temp_dir() + "/merged.mp4";
    JobRequest r;
    r.merge = true;
    r.inputs = {{silent, 0.0, silent_s}, {next, 0.0, 4.0}};
    r.output_path = out;
    r.method = JobMethod::REENCODE;
    r.profile = {AV_CODEC_ID_H264, 8000000, 320, 240, 25.0, AV_CODEC_ID_AAC, 128000, 44100, 2};
    const JobResult result = run(r);
    ASSERT_TRUE(result.all_done()) << result.files.back().reason.text();
    EXPECT_EQ(decode_errors(out), "");
    // Every picture of both files, as their own decodes show them.
    std::vector<int> expected = picture_numbers(silent);
    const std::vector<int> second = picture_numbers(next);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(picture_numbers(out), expected);
    EXPECT_EQ(tone_hz(out, 0.5), 0.0) << "silence under the first file";
    EXPECT_NEAR(tone_hz(out, silent_s + 0.1), next_tone(0.1), 5);
    EXPECT_NEAR(tone_hz(out, silent_s + 3.5), next_tone(3.5), 5);
    // The sound lasts as long as the pictures: the two files' lengths together.
    const auto probe = ffprobe(out);
    const auto audio = stream_of(probe, "audio"), video = stream_of(probe, "video");
    ASSERT_FALSE(audio.is_null());
    EXPECT_NEAR(std::stod(audio["duration"].get<std::string>()),
                std::stod(video["duration"].get<std::string>()), 0.05);
    EXPECT_NEAR(std::stod(video["duration"].get<std::string>()), silent_s + 4.0, 0.05);
}

// A copy keeps the display matrix that turns the pictures upright (ffprobe's side data).
TEST(RotationContent, ACopyStaysTurned) {
    const std::string src = fixture("numbered_rotated.mp4");
    auto rotation_of = [](const std::string& path) {
        const auto v = stream_of(ffprobe(path), "video");
        if (v.is_null() || !v.contains("side_data_list")) return std::string("none");
        for (const auto& d : v["side_data_list"])
            if (d.contains("rotation")) return d["rotation"].dump();
        return std::string("none");
    };
    ASSERT_EQ(rotation_of(src), "90") << "the fixture";
    const std::string dir = temp_dir();
    JobRequest cut;
    cut.inputs = {{src, 0.5, 2.0}};
    cut.output_path = dir + "/cut.mp4";
    ASSERT_TRUE(run(cut).all_done());
    EXPECT_EQ(rotation_of(dir + "/cut.mp4"), "90");
    JobRequest merge;
    merge.merge = true;
    merge.inputs = {{src, 0.0, 3.0}, {src, 0.0, 3.0}};
    merge.output_path = dir + "/merged.mp4";
    ASSERT_TRUE(run(merge).all_done());
    EXPECT_EQ(rotation_of(dir + "/merged.mp4"), "90");
    EXPECT_EQ(decode_errors(dir + "/merged.mp4"), "");
}

// A re-encode turns the pictures upright: its first picture matches the source's as the
// ffmpeg CLI shows it (turned by the display matrix on decoding), far closer than it
// matches the same picture left lying on its side.
TEST(RotationContent, AReencodeComesUpright) {
    const std::string src = fixture("numbered_rotated.mp4");
    const std::string out = temp_dir() + "/upright.mp4";
    JobRequest r;
    // From 1.48 s, the key picture 37, whose bands differ (numbered.mp4's recipe).
    r.inputs = {{src, 1.48, 2.48}};
    r.output_path = out;
    r.method = JobMethod::REENCODE;
    r.profile = {AV_CODEC_ID_H264, 4000000, 240, 320, 0.0, AV_CODEC_ID_AAC, 128000, 44100, 2};
    ASSERT_TRUE(run(r).all_done());
    EXPECT_EQ(decode_errors(out), "");
    const auto first = transcode_checks::grey_picture(out, -1);
    const auto upright = transcode_checks::grey_picture(src, 1.48);
    const auto lying = transcode_checks::grey_picture(fixture("numbered.mp4"), 1.48);
    const double to_upright = transcode_checks::picture_difference(first, upright);
    EXPECT_LT(to_upright, 6.0);
    EXPECT_GT(transcode_checks::picture_difference(first, lying), 4 * to_upright + 10);
    const auto v = stream_of(ffprobe(out), "video");
    EXPECT_FALSE(v.contains("side_data_list")) << "an upright picture needs no matrix";
}

// Copied AC-3 in AVI keeps its own time line: time stamps that rise, sound as long as the
// picture, and the sound of the same moments (numbered_ac3.avi: numbered.mp4's pitches).
TEST(CopiedSoundContent, Ac3InAviKeepsItsTimeLine) {
    const std::string out = temp_dir() + "/cut.avi";
    JobRequest r;
    r.inputs = {{fixture("numbered_ac3.avi"), 5.0, 9.0}};
    r.output_path = out;
    ASSERT_TRUE(run(r).all_done());
    EXPECT_EQ(decode_errors(out), "");
    const std::vector<double> pts = packet_pts(out, "a:0");
    ASSERT_GT(pts.size(), 100u);
    for (size_t i = 1; i < pts.size(); ++i) ASSERT_GT(pts[i], pts[i - 1]) << "packet " << i;
    const std::vector<double> video = packet_pts(out, "v:0");
    ASSERT_FALSE(video.empty());
    const double picture_end = *std::max_element(video.begin(), video.end()) + 0.04;
    EXPECT_NEAR(pts.back() + 0.032, picture_end, 0.25) << "the sound lasts as the picture";
    // The copy begins at the key picture of 4.56 s (the AVI's time for numbered.mp4's 4.52).
    EXPECT_NEAR(tone_hz(out, 0.6), numbered_tone(5.1), 5);
    EXPECT_NEAR(tone_hz(out, 3.6), numbered_tone(8.1), 5);
}

namespace {

// Every flash of sync.mp4 has its beep within `tolerance` seconds.
void expect_in_step(const std::string& path, size_t flashes_expected, double tolerance = 0.005) {
    const std::vector<double> flashes = flash_times(path);
    const std::vector<double> beeps = beep_times(path);
    EXPECT_EQ(flashes.size(), flashes_expected);
    ASSERT_EQ(beeps.size(), flashes.size()) << "a flash without its beep, or the reverse";
    for (size_t i = 0; i < flashes.size(); ++i)
        EXPECT_NEAR(beeps[i], flashes[i], tolerance) << "flash " << i << " at " << flashes[i];
}

// Picture and sound stay in step through a copy cut from between key pictures, a
// re-encoded cut, and merges of both kinds (sync.mp4: a flash with a beep every second).
TEST(SyncContent, FlashesKeepTheirBeeps) {
    const std::string src = fixture("sync.mp4");
    expect_in_step(src, 8);
    struct Case {
        const char* what;
        std::vector<JobInput> inputs;
        bool reencode;
        size_t flashes;
        double tolerance;
    };
    const Case cases[] = {
        // From 2.9 s the copy begins at the key picture of 2 s: flashes 2.48 to 5.48.
        {"copy cut", {{src, 2.9, 6.0}}, false, 4, 0.005},
        // A start 20 ms into a picture puts every picture on an output grid half a picture
        // from the source's: a flash may show up to that much after its beep.
        {"re-encoded cut", {{src, 2.9, 6.0}}, true, 3, 0.021},
        {"copy merge", {{src, 0, 8}, {src, 0, 8}}, false, 16, 0.005},
        // The first file's sound runs 11 ms past its last picture (whole AAC frames); the
        // second file starts after it, its pictures on the output's picture grid: they
        // may part by up to half a picture.
        {"re-encoded merge", {{src, 0, 8}, {src, 0, 8}}, true, 16, 0.021},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = temp_dir() + "/sync.mp4";
        JobRequest r;
        r.inputs = c.inputs;
        r.merge = c.inputs.size() > 1;
        r.output_path = out;
        if (c.reencode) {
            r.method = JobMethod::REENCODE;
            r.profile = {AV_CODEC_ID_H264, 2000000, 320,   240, 25.0,
                         AV_CODEC_ID_AAC,  128000,  44100, 2};
        }
        ASSERT_TRUE(run(r).all_done());
        expect_in_step(out, c.flashes, c.tolerance);
    }
}

}  // namespace
