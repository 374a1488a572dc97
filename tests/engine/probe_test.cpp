/*
 * Checks the media probe in two ways: probe_media's returned MediaFacts against a table of fixture
 * files, and probe_input on a MediaJob record set up by init_media_job. The table test compares
 * only the fields that a case's result makes meaningful. It compares the video index alone when no
 * video decoder exists, usable() alone on other failures, and the full set on success. The record
 * tests reuse one job across files, so they check that each probe drops the facts and FFmpeg
 * objects of the file before. The rate test opens the input itself with open_input_and_decoders,
 * edits the stream's rate, and must close it with close_opened_input.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/input_open.h"
#include "engine/media_job.h"
#include "tests/support/media_check.h"

using testing_support::fixture;

namespace {

// Heap-allocates a record and runs init_media_job on it, so each record test starts from a fresh
// idle job; the unique_ptr frees it when the test ends.
std::unique_ptr<MediaJob> new_job() {
    auto job = std::make_unique<MediaJob>();
    init_media_job(job.get());
    return job;
}

// One fixture's expected facts. An index of -1 means no stream of that kind, and the rate fields
// are checked only when video_index is 0 or more.
struct ProbeCase {
    const char* file;
    int32_t result;
    int32_t video_index, audio_index;
    int32_t width, height;
    int32_t rate_num, rate_den;
    double source_frame_rate;
    bool has_duration;
};

class ProbeTable : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeTable, ReadsTheFacts) {
    const ProbeCase& c = GetParam();
    const MediaFacts f = probe_media(fixture(c.file));
    EXPECT_EQ(f.path, fixture(c.file));
    EXPECT_EQ(f.result, c.result);
    // A file whose video decoder is missing still reports which stream was video, so only that
    // index is compared before returning.
    if (c.result == PROBE_NO_VIDEO_DECODER) {
        EXPECT_EQ(f.video_stream_index, c.video_index);
        return;
    }
    // Any other failure must leave the facts unusable; no other field is compared.
    if (c.result != PROBE_OK) {
        EXPECT_FALSE(f.usable());
        return;
    }
    EXPECT_EQ(f.video_stream_index, c.video_index);
    EXPECT_EQ(f.audio_stream_index, c.audio_index);
    EXPECT_EQ(f.has_video(), c.video_index >= 0);
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.height, c.height);
    // Without video, the rate fields are skipped, and the video codec id and bit rate must be zero
    // instead.
    if (c.video_index >= 0) {
        EXPECT_EQ(f.rate_num, c.rate_num);
        EXPECT_EQ(f.rate_den, c.rate_den);
        EXPECT_DOUBLE_EQ(f.frame_rate, c.source_frame_rate);
    } else {
        EXPECT_EQ(f.video_codec_id, 0);
        EXPECT_EQ(f.video_bit_rate, 0);
    }
    EXPECT_EQ(f.has_duration, c.has_duration);
    // On a good probe, usable() must follow whether a duration was found, as no_duration.mkv
    // shows.
    EXPECT_EQ(f.usable(), c.has_duration);
}

// The worker's own probe of a record leaves no FFmpeg object behind.
TEST(Probe, RecordProbeReleasesTheInput) {
    auto job = new_job();
    // The three files give a good probe, an open failure and a missing video decoder; after each,
    // all three FFmpeg pointers must be null.
    for (const char* file : {"h264_aac.mp4", "text.txt", "unknown_codec.avi"}) {
        job->probe_path = fixture(file);
        probe_input(job.get());
        EXPECT_EQ(job->input_ctx, nullptr) << file;
        EXPECT_EQ(job->video_dec_ctx, nullptr) << file;
        EXPECT_EQ(job->audio_dec_ctx, nullptr) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ProbeTable,
    ::testing::Values(
        ProbeCase{"h264_aac.mp4", PROBE_OK, 0, 1, 320, 240, 25, 1, 25.0, true},
        ProbeCase{"mpeg2.ts", PROBE_OK, 0, 1, 320, 240, 25, 1, 25.0, true},
        ProbeCase{"flv1_mp3.flv", PROBE_OK, 1, 0, 320, 240, 25, 1, 25.0, true},
        // The last of two video and two audio streams are the chosen ones.
        ProbeCase{"two_streams.mkv", PROBE_OK, 1, 3, 160, 120, 30, 1, 30.0, true},
        // 30000/1 reads as 30000/1001, whole part 29; exactly 1000 is left alone.
        ProbeCase{"rate_30000.mp4", PROBE_OK, 0, -1, 64, 48, 30000, 1001, 29.0, true},
        ProbeCase{"rate_1000.mp4", PROBE_OK, 0, -1, 64, 48, 1000, 1, 1000.0, true},
        ProbeCase{"audio_only.mp3", PROBE_OK, -1, 0, 0, 0, 0, 0, 0.0, true},
        // The cover art (stream 1) is no video stream of the file.
        ProbeCase{"cover_art.mp3", PROBE_OK, -1, 0, 0, 0, 0, 0, 0.0, true},
        ProbeCase{"no_duration.mkv", PROBE_OK, 0, -1, 320, 240, 25, 1, 25.0, false},
        ProbeCase{"truncated_data.mp4", PROBE_OK, 0, 1, 320, 240, 25, 1, 25.0, true},
        ProbeCase{"unknown_codec.avi", PROBE_NO_VIDEO_DECODER, 0, 1, 0, 0, 0, 0, 0.0, false},
        ProbeCase{"truncated.mp4", PROBE_OPEN_FAILED, -1, -1, 0, 0, 0, 0, 0.0, false},
        ProbeCase{"random.bin", PROBE_OPEN_FAILED, -1, -1, 0, 0, 0, 0, 0.0, false},
        ProbeCase{"empty.mp4", PROBE_OPEN_FAILED, -1, -1, 0, 0, 0, 0, 0.0, false},
        ProbeCase{"text.txt", PROBE_OPEN_FAILED, -1, -1, 0, 0, 0, 0, 0.0, false},
        ProbeCase{"does_not_exist.mp4", PROBE_OPEN_FAILED, -1, -1, 0, 0, 0, 0, 0.0, false}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes '_': h264_aac.mp4 is named h264_aac_mp4.
        std::string name = info.param.file;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// Probes a video file, an audio-only file and an unreadable file in turn on one record; each later
// probe must reset what the earlier one set.
TEST(Probe, ReusedRecordDropsTheFactsOfTheFileBefore) {
    auto job = new_job();
    job->probe_path = fixture("h264_aac.mp4");
    ASSERT_EQ(probe_input(job.get()), PROBE_OK);
    job->probe_path = fixture("audio_only.mp3");
    ASSERT_EQ(probe_input(job.get()), PROBE_OK);
    EXPECT_EQ(job->video_stream_index, -1);
    EXPECT_EQ(job->source_width, 0);
    EXPECT_EQ(job->video_codec_id, 0);
    EXPECT_EQ(job->audio_codec_id, AV_CODEC_ID_MP3);
    // A failed probe right after a good one must not leave the good file's indices.
    job->probe_path = fixture("text.txt");
    EXPECT_EQ(probe_input(job.get()), PROBE_OPEN_FAILED);
    EXPECT_EQ(job->video_stream_index, -1);
    EXPECT_EQ(job->audio_stream_index, -1);
}

TEST(Probe, ZeroDenominatorRateGivesZeroFrameRate) {
    auto job = new_job();
    job->source_frame_rate = 123.0;  // whatever an earlier file left
    OpenedInput in;
    ASSERT_EQ(open_input_and_decoders(job.get(), fixture("h264_aac.mp4").c_str(), in), PROBE_OK);
    // The rate is forced to 25/0 after opening, so read_video_rate_facts sees a zero denominator;
    // it must replace the planted 123.0 with 0 and store the denominator as 0.
    job->input_ctx->streams[job->video_stream_index]->r_frame_rate = AVRational{25, 0};
    read_video_rate_facts(job.get());
    EXPECT_EQ(job->source_frame_rate, 0.0);
    EXPECT_EQ(job->source_rate_den, 0);
    // The test opened the input itself, so it closes it; afterwards input_ctx must be null.
    close_opened_input(job.get(), in);
    EXPECT_EQ(job->input_ctx, nullptr);
}

TEST(MediaJobRecord, StartsIdleAndMakesEmptyPathSlots) {
    auto job = new_job();
    EXPECT_EQ(job->current_file, -1);
    EXPECT_EQ(job->percent, 0);
    EXPECT_EQ(job->stop_requested, 0);
    EXPECT_EQ(job->video_stream_index, -1);
    EXPECT_TRUE(job->probe_path.empty());
    // Three slots must come back empty, each with at least PATH_SLOT_BYTES reserved; asking for
    // zero slots gives an empty vector.
    auto slots = make_path_slots(3);
    ASSERT_EQ(slots.size(), 3u);
    for (const auto& s : slots) {
        EXPECT_TRUE(s.empty());
        EXPECT_GE(s.capacity(), static_cast<size_t>(PATH_SLOT_BYTES));
    }
    EXPECT_TRUE(make_path_slots(0).empty());
}

}  // namespace
