/*
 * Tests build_cut_request and build_merge_request, which turn a front end's cut or merge ask into
 * either a JobRequest or a refusal. cut_of and merge_of build each ask from the launcher's default
 * output choices, and each case then spoils one field. A refusal is read from built.check: its
 * reason, path, times, field and offered entries. A success is read from built.request and
 * built.facts. After refusals the temporary folder is inspected, because a refused ask must not
 * leave any file behind.
 */
#include "jobs/job_request_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/media_check.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

using testing_support::fixture;
using testing_support::temp_dir;

namespace {

// Probes the fixture and turns its microsecond duration into whole milliseconds by integer
// division. An unusable file only marks the test failed; the truncated value is still returned.
int64_t duration_ms(const std::string& path) {
    const MediaFacts f = probe_media(path);
    EXPECT_TRUE(f.usable()) << path;
    return f.duration_us / 1000;
}

// Builds a cut ask named "clip" over the given range, using the cut dialog's defaults. The same
// "Keep" text serves as the frame-rate keep entry and as keep_source_text, so later changes to
// choices can test values against the lists.
CutAsk cut_of(const std::string& source, int64_t start_ms, int64_t end_ms,
              const std::string& folder) {
    CutAsk ask;
    ask.source = source;
    ask.start_ms = start_ms;
    ask.end_ms = end_ms;
    ask.choices = default_output_choices(JobLauncher::CUT, "Keep");
    ask.keep_source_text = "Keep";
    ask.folder = folder;
    ask.name = "clip";
    return ask;
}

// Every front end gets the same refusals from here; each case must name the right reason
// and the thing it is about.
TEST(BuildCutRequest, RefusesWhatNoFrontEndMayStart) {
    const std::string dir = temp_dir();
    const std::string good = fixture("h264_aac.mp4");
    const int64_t length = duration_ms(good);
    // The plain file serves the "folder is a file" case. It is also the single entry the final
    // directory count expects to find.
    const std::string plain_file = dir + "/plain";
    { std::ofstream(plain_file) << "x"; }
    struct Case {
        const char* what;
        CutAsk ask;
        RequestRefusal refusal;
        std::string path;
    };
    // Switching off the copy method makes the profile values count. "800*600" is not in the
    // picture size list, so this ask is refused as PROFILE_VALUE with an empty path, since the bad
    // value is not a file.
    CutAsk bad_size = cut_of(good, 0, 2000, dir);
    bad_size.choices.direct_method = false;
    bad_size.choices.size_text = "800*600";
    // A start equal to the file's length is already refused as START_PAST_END. With an end of -1,
    // a start past the length still gets START_PAST_END rather than EMPTY_RANGE.
    const Case cases[] = {
        {"no source", cut_of("", 0, 1000, dir), RequestRefusal::NO_INPUT, ""},
        {"not media", cut_of(fixture("random.bin"), 0, 1000, dir), RequestRefusal::UNREADABLE,
         fixture("random.bin")},
        {"missing", cut_of(dir + "/none.mp4", 0, 1000, dir), RequestRefusal::UNREADABLE,
         dir + "/none.mp4"},
        {"no duration", cut_of(fixture("no_duration.mkv"), 0, 1000, dir),
         RequestRefusal::UNREADABLE, fixture("no_duration.mkv")},
        {"sound only", cut_of(fixture("audio_only.mp3"), 0, 1000, dir), RequestRefusal::NO_VIDEO,
         fixture("audio_only.mp3")},
        {"reversed", cut_of(good, 5000, 2000, dir), RequestRefusal::EMPTY_RANGE, good},
        {"empty", cut_of(good, 2000, 2000, dir), RequestRefusal::EMPTY_RANGE, good},
        {"start at the end", cut_of(good, length, length + 1000, dir),
         RequestRefusal::START_PAST_END, good},
        {"start past the end", cut_of(good, length + 5000, -1, dir), RequestRefusal::START_PAST_END,
         good},
        {"no folder", cut_of(good, 0, 1000, dir + "/nowhere"), RequestRefusal::FOLDER_MISSING,
         dir + "/nowhere"},
        {"folder is a file", cut_of(good, 0, 1000, plain_file), RequestRefusal::FOLDER_MISSING,
         plain_file},
        // Nobody, root included, can make a file in /proc.
        {"unwritable folder", cut_of(good, 0, 1000, "/proc"), RequestRefusal::FOLDER_NOT_WRITABLE,
         "/proc"},
        {"size not offered", bad_size, RequestRefusal::PROFILE_VALUE, ""},
    };
    // Besides naming the reason and its path, every refusal must leave the request with no inputs,
    // so no caller can run a half-built job.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BuiltRequest built = build_cut_request(c.ask);
        EXPECT_FALSE(built.ok());
        EXPECT_EQ(built.check.refusal, c.refusal);
        EXPECT_EQ(built.check.path, c.path);
        EXPECT_TRUE(built.request.inputs.empty());
    }
    // The folder must still hold exactly one entry, the plain file. Any output, temporary or not,
    // written for a refused ask would raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1)
        << "only the plain file: a refusal writes nothing";
}

// Range refusals carry the times involved, so a front end can show them without probing the file
// again.
TEST(BuildCutRequest, RangeRefusalsCarryTheTimes) {
    const std::string good = fixture("h264_aac.mp4");
    const int64_t length = duration_ms(good);
    // Past the end: the refusal reports the asked start and the file's length as duration_ms. For
    // example, a 10000 ms file asked from 10500 reports 10500 and 10000.
    BuiltRequest built = build_cut_request(cut_of(good, length + 500, -1, temp_dir()));
    EXPECT_EQ(built.check.start_ms, length + 500);
    EXPECT_EQ(built.check.duration_ms, length);
    // A reversed range reports both of the asked times unchanged, 4000 then 3000.
    built = build_cut_request(cut_of(good, 4000, 3000, temp_dir()));
    EXPECT_EQ(built.check.start_ms, 4000);
    EXPECT_EQ(built.check.end_ms, 3000);
}

// Each case puts one choice outside the list its dialog offers. The refusal must name that field
// and list the offered entries, which must include the one given.
TEST(BuildCutRequest, ProfileValuesOutsideTheListsNameTheirList) {
    struct Case {
        const char* what;
        void (*change)(OutputChoices&);
        ProfileField field;
        const char* offered;  // one entry the refusal must list
    };
    // Preset 7 is one past the seven presets. "3000kbps" lacks the space that list entries have,
    // and "20 fps" is not a cut entry. "64" has no unit, 8000 Hz is not offered, and one channel
    // is not in the cut's list.
    const Case cases[] = {
        {"preset", [](OutputChoices& c) { c.preset_index = 7; }, ProfileField::PRESET,
         "MKV - Matroska Video(*.mkv)"},
        {"video rate", [](OutputChoices& c) { c.video_rate_text = "3000kbps"; },
         ProfileField::VIDEO_RATE, "3000 kbps"},
        {"frame rate", [](OutputChoices& c) { c.frame_rate_text = "20 fps"; },
         ProfileField::FRAME_RATE, "Keep"},
        {"audio rate", [](OutputChoices& c) { c.audio_rate_text = "64"; }, ProfileField::AUDIO_RATE,
         "32 kbps"},
        {"sample rate", [](OutputChoices& c) { c.sample_rate_text = "8000 Hz"; },
         ProfileField::SAMPLE_RATE, "48000 Hz"},
        {"channels", [](OutputChoices& c) { c.channel_count = 1; }, ProfileField::CHANNELS, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CutAsk ask = cut_of(fixture("h264_aac.mp4"), 0, 1000, temp_dir());
        ask.choices.direct_method = false;
        c.change(ask.choices);
        const BuiltRequest built = build_cut_request(ask);
        ASSERT_EQ(built.check.refusal, RequestRefusal::PROFILE_VALUE);
        EXPECT_EQ(built.check.field, c.field);
        // The offered list is searched for the exact entry text, so "3000 kbps" matches but a
        // respelling would not.
        EXPECT_NE(std::find(built.check.offered.begin(), built.check.offered.end(), c.offered),
                  built.check.offered.end());
        // The copy method has no profile, so the same values do not matter there.
        ask.choices.direct_method = true;
        EXPECT_TRUE(build_cut_request(ask).ok());
    }
}

// Covers a successful cut on both methods: clamping of the range, cleaning of the name, the
// extension chosen by the preset, and the profile built from the choices.
TEST(BuildCutRequest, MakesTheRequestWithAFreeOutputName) {
    const std::string dir = temp_dir();
    const std::string src = fixture("h264_aac.mp4");
    // A start of -300 ms lies before the file, so it becomes 0 s. An end of 4500 ms becomes 4.5 s.
    // The name loses ':' and '*', giving "myclip" with the default preset's ".mp4".
    CutAsk ask = cut_of(src, -300, 4500, dir);
    ask.name = "my:clip*";
    BuiltRequest built = build_cut_request(ask);
    ASSERT_TRUE(built.ok());
    const JobRequest& r = built.request;
    EXPECT_FALSE(r.merge);
    EXPECT_EQ(r.method, JobMethod::COPY);
    ASSERT_EQ(r.inputs.size(), 1u);
    EXPECT_EQ(r.inputs[0].path, src);
    EXPECT_EQ(r.inputs[0].start_s, 0.0) << "a start before the file's is its start";
    EXPECT_EQ(r.inputs[0].end_s, 4.5);
    EXPECT_EQ(r.output_path, dir + "/myclip.mp4");

    // A taken name gets the next free number; an end past the file's is the file's end.
    { std::ofstream(dir + "/myclip.mp4") << "taken"; }
    ask.end_ms = duration_ms(src) + 60000;
    ask.choices.direct_method = false;
    ask.choices.preset_index = 6;
    ask.choices.size_text = "640*480";
    built = build_cut_request(ask);
    ASSERT_TRUE(built.ok());
    EXPECT_EQ(built.request.method, JobMethod::REENCODE);
    // Preset 6 gives ".mkv". The "myclip.mp4" written above has another extension, so "myclip.mkv"
    // is still free and gets no number.
    EXPECT_EQ(built.request.output_path, dir + "/myclip.mkv");
    EXPECT_EQ(built.request.inputs[0].end_s, duration_ms(src) / 1000.0);
    const OutputProfile& p = built.request.profile;
    EXPECT_EQ(p.video_codec_id, AV_CODEC_ID_H264);
    EXPECT_EQ(p.audio_codec_id, AV_CODEC_ID_VORBIS);
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 480);
    // frame_rate 0 stands for the cut's keep entry, meaning the source's own rate is used.
    EXPECT_EQ(p.frame_rate, 0.0) << "Keep: the source's rate";
    EXPECT_EQ(p.channels, 2);
}

// Builds a merge ask named "merged" from the merge dialog's defaults. The merge frame-rate list
// has no keep entry, so an empty keep text is passed.
MergeAsk merge_of(std::vector<std::string> sources, bool direct, const std::string& folder) {
    MergeAsk ask;
    ask.sources = std::move(sources);
    ask.choices = default_output_choices(JobLauncher::MERGE, {});
    ask.choices.direct_method = direct;
    ask.folder = folder;
    ask.name = "merged";
    return ask;
}

// The merge refusals. When a reason concerns one file, that file's path is reported; when it
// concerns the count of files, the path stays empty.
TEST(BuildMergeRequest, RefusesWhatNoFrontEndMayStart) {
    const std::string dir = temp_dir();
    const std::string a = fixture("h264_aac.mp4");
    struct Case {
        const char* what;
        MergeAsk ask;
        RequestRefusal refusal;
        std::string path;
    };
    // A thousand copies of one good file are refused on their count, not on content. The
    // unreadable file sits in the middle and is still the one named, while the files before it
    // pass.
    const Case cases[] = {
        {"one file", merge_of({a}, true, dir), RequestRefusal::TOO_FEW_FILES, ""},
        {"a thousand files", merge_of(std::vector<std::string>(1000, a), false, dir),
         RequestRefusal::TOO_MANY_FILES, ""},
        {"unreadable middle", merge_of({a, fixture("text.txt"), a}, false, dir),
         RequestRefusal::UNREADABLE, fixture("text.txt")},
        {"sound only", merge_of({a, fixture("audio_only.mp3")}, false, dir),
         RequestRefusal::NO_VIDEO, fixture("audio_only.mp3")},
        {"copy of unlike files", merge_of({a, fixture("copy_h264_444.mp4")}, true, dir),
         RequestRefusal::MERGE_INCOMPATIBLE, fixture("copy_h264_444.mp4")},
        {"no folder", merge_of({a, a}, true, dir + "/nowhere"), RequestRefusal::FOLDER_MISSING,
         dir + "/nowhere"},
        // A copy cannot give the joined file a sound track its first file lacks.
        {"copy after a silent file",
         merge_of({fixture("numbered_silent.mp4"), fixture("numbered.mp4")}, true, dir),
         RequestRefusal::MERGE_INCOMPATIBLE, fixture("numbered.mp4")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BuiltRequest built = build_merge_request(c.ask);
        EXPECT_EQ(built.check.refusal, c.refusal);
        EXPECT_EQ(built.check.path, c.path);
    }
    // For a copy of unlike files, the refusal also names the earlier file the later one was
    // compared with, and the property that differed.
    const BuiltRequest unlike =
        build_merge_request(merge_of({a, fixture("copy_h264_444.mp4")}, true, dir));
    EXPECT_EQ(unlike.check.merge.field, "video profile");
    EXPECT_EQ(unlike.check.earlier_path, a);
    // No refusal above may create anything in the folder, so it must still be empty.
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// Checks that re-encoding accepts files a copy would refuse, keeps the asked order, and takes each
// file whole from 0 s to its length.
TEST(BuildMergeRequest, TakesWholeFilesInOrder) {
    const std::string dir = temp_dir();
    const std::string a = fixture("h264_aac.mp4"), b = fixture("copy_h264_444.mp4");
    // Re-encoding makes unlike files alike: only the copy needs them to agree.
    const BuiltRequest built = build_merge_request(merge_of({b, a}, false, dir));
    ASSERT_TRUE(built.ok());
    const JobRequest& r = built.request;
    EXPECT_TRUE(r.merge);
    EXPECT_EQ(r.method, JobMethod::REENCODE);
    ASSERT_EQ(r.inputs.size(), 2u);
    EXPECT_EQ(r.inputs[0].path, b);
    EXPECT_EQ(r.inputs[1].path, a);
    EXPECT_EQ(r.inputs[1].start_s, 0.0);
    EXPECT_EQ(r.inputs[1].end_s, duration_ms(a) / 1000.0);
    EXPECT_EQ(r.output_path, dir + "/merged.mp4");
    // 29.97 fps and 192000 bit/s come from the merge dialog's default list entries, not from
    // either source file.
    EXPECT_EQ(r.profile.frame_rate, 29.97);
    EXPECT_EQ(r.profile.audio_bit_rate, 192000);
    // built.facts holds one probe result per input, in the same order as the inputs.
    ASSERT_EQ(built.facts.size(), 2u);
    EXPECT_EQ(built.facts[1].path, a);
}

}  // namespace
