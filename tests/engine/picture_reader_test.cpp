#include "engine/picture_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/key_index.h"
#include "tests/support/media_check.h"

extern "C" {
#include <libavutil/frame.h>
}

using testing_support::fixture;
using testing_support::NumberedPicture;

namespace {

// The number a numbered picture carries (tests/fixtures/extra_identity.sh): three bands
// of 80 rows, band k's grey 16 + 14 * the k-th base-16 digit, stored in the limited range
// (16 + grey * 219 / 255). The middle rows of each band are averaged, away from the edges
// a coder blurs.
int number_of(const AVFrame* f) {
    int number = 0, weight = 1;
    for (int band = 0; band < 3; ++band, weight *= 16) {
        double sum = 0;
        int n = 0;
        for (int y = band * 80 + 20; y < band * 80 + 60; ++y)
            for (int x = 8; x < f->width - 8; ++x, ++n) sum += f->data[0][y * f->linesize[0] + x];
        const double grey = (sum / n - 16) * 255 / 219;
        number += weight * std::clamp(static_cast<int>(std::lround((grey - 16) / 14)), 0, 15);
    }
    return number;
}

int64_t floor_ms(double seconds) {
    const int64_t us = std::llround(seconds * 1e6);
    return us >= 0 ? us / 1000 : -((-us + 999) / 1000);
}

int64_t floor_ms(int64_t us) { return us >= 0 ? us / 1000 : -((-us + 999) / 1000); }

struct Seen {
    int number;
    int64_t ms;
    bool key;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "#" << s.number << " at " << s.ms << " ms" << (s.key ? " key" : "");
}

Seen seen(const ShownPicture& p) {
    return {p.frame ? number_of(p.frame) : -1, floor_ms(p.time_us), p.key};
}

Seen expected(const NumberedPicture& p) { return {p.number, floor_ms(p.time_s), p.key}; }

// The picture a position shows: the last whose time is at or before it, the first before any.
size_t shown_index(const std::vector<NumberedPicture>& pictures, int64_t ms) {
    size_t shown = 0;
    for (size_t i = 0; i < pictures.size(); ++i)
        if (floor_ms(pictures[i].time_s) <= ms) shown = i;
    return shown;
}

struct ReaderCase {
    const char* file;
    size_t keep_back_bytes;  // 0: every step back decodes its group again
};

class PictureReader : public ::testing::TestWithParam<ReaderCase> {
protected:
    void SetUp() override {
        pictures = testing_support::numbered_pictures(fixture(GetParam().file));
        ASSERT_GT(pictures.size(), 150u);
        ASSERT_EQ(reader.open(fixture(GetParam().file), GetParam().keep_back_bytes),
                  STILL_WRITTEN);
    }
    std::vector<NumberedPicture> pictures;
    CPictureReader reader;
};

// Stepping forward from the start meets every picture once, in the order and at the times
// a full decode shows them, and says which are key pictures; at the end the step fails and
// the picture shown stays the last.
TEST_P(PictureReader, NextStepsThroughEveryPicture) {
    ShownPicture p = reader.picture_at(0);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(seen(p), expected(pictures[0]));
    for (size_t i = 1; i < pictures.size(); ++i) {
        const int64_t previous_us = p.time_us, previous_duration = p.duration_us;
        p = reader.next_picture();
        ASSERT_TRUE(p.ok()) << "step " << i;
        ASSERT_EQ(seen(p), expected(pictures[i])) << "step " << i;
        // A picture lasts until the next one.
        if (previous_duration > 0) EXPECT_LE(std::abs(previous_us + previous_duration - p.time_us), 1000);
    }
    EXPECT_FALSE(reader.next_picture().ok());
    const ShownPicture back = reader.previous_picture();
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(seen(back), expected(pictures[pictures.size() - 2]));
}

// Stepping back from the end meets every picture in reverse, across every key picture
// (where the group before has to be decoded again when nothing is kept); at the start the
// step fails and the next step goes to the second picture.
TEST_P(PictureReader, PreviousStepsBackThroughEveryPicture) {
    ShownPicture p = reader.picture_at(floor_ms(pictures.back().time_s) + 60000);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(seen(p), expected(pictures.back()));
    for (size_t i = pictures.size() - 1; i-- > 0;) {
        p = reader.previous_picture();
        ASSERT_TRUE(p.ok()) << "picture " << i;
        ASSERT_EQ(seen(p), expected(pictures[i])) << "picture " << i;
    }
    EXPECT_FALSE(reader.previous_picture().ok());
    const ShownPicture next = reader.next_picture();
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(seen(next), expected(pictures[1]));
}

// Positions in the order a user drags: on, between and just past pictures, forward a
// little (read on), far back and far forward (sought), the same position twice, and steps
// from wherever the jump landed.
TEST_P(PictureReader, PositionsShowTheLastPictureAtOrBeforeThem) {
    const int64_t last_ms = floor_ms(pictures.back().time_s);
    std::vector<int64_t> positions = {last_ms / 2, last_ms / 2 + 41, last_ms / 2 + 700, 0,
                                      last_ms,     last_ms + 999,    last_ms / 3,        last_ms / 3};
    for (size_t i = 1; i < pictures.size(); ++i)
        if (pictures[i].key) {
            positions.push_back(floor_ms(pictures[i].time_s));       // the key picture
            positions.push_back(floor_ms(pictures[i].time_s) - 1);  // the one before it
        }
    positions.push_back(-5);
    for (const int64_t ms : positions) {
        SCOPED_TRACE(testing::Message() << "at " << ms << " ms");
        const size_t want = shown_index(pictures, std::max<int64_t>(ms, 0));
        const ShownPicture p = reader.picture_at(ms);
        ASSERT_TRUE(p.ok());
        EXPECT_EQ(seen(p), expected(pictures[want]));
        if (want + 1 < pictures.size()) {
            const ShownPicture n = reader.next_picture();
            ASSERT_TRUE(n.ok());
            EXPECT_EQ(seen(n), expected(pictures[want + 1]));
        }
    }
}

// What a drag shows: for positions on, just before and between key pictures, the key
// picture at or before the position, decoded alone; steps from it go on from there as
// from any picture.
TEST_P(PictureReader, KeyPicturesAtPositionsAndStepsFromThem) {
    std::vector<size_t> keys;
    for (size_t i = 0; i < pictures.size(); ++i)
        if (pictures[i].key) keys.push_back(i);
    ASSERT_FALSE(keys.empty());
    const int64_t last_ms = floor_ms(pictures.back().time_s);
    std::vector<int64_t> positions = {0, last_ms, last_ms / 2, last_ms / 3 + 17};
    for (size_t k : keys) {
        positions.push_back(floor_ms(pictures[k].time_s));
        positions.push_back(floor_ms(pictures[k].time_s) - 1);
    }
    for (const int64_t ms : positions) {
        SCOPED_TRACE(testing::Message() << "at " << ms << " ms");
        const size_t shown = shown_index(pictures, std::max<int64_t>(ms, 0));
        size_t key = keys.front();
        for (size_t k : keys)
            if (k <= shown) key = k;
        const ShownPicture p = reader.key_picture_at(ms);
        ASSERT_TRUE(p.ok());
        EXPECT_EQ(seen(p), expected(pictures[key]));
        if (key + 1 < pictures.size()) {
            const ShownPicture n = reader.next_picture();
            ASSERT_TRUE(n.ok());
            EXPECT_EQ(seen(n), expected(pictures[key + 1]));
        }
        ASSERT_TRUE(reader.key_picture_at(ms).ok());
        if (key > 0) {
            const ShownPicture b = reader.previous_picture();
            ASSERT_TRUE(b.ok());
            EXPECT_EQ(seen(b), expected(pictures[key - 1]));
        }
        // The exact picture of the position after a key picture shown alone.
        ASSERT_TRUE(reader.key_picture_at(ms).ok());
        const ShownPicture exact = reader.picture_at(ms);
        ASSERT_TRUE(exact.ok());
        EXPECT_EQ(seen(exact), expected(pictures[shown]));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, PictureReader,
    ::testing::Values(ReaderCase{"numbered.mp4", CPictureReader::DEFAULT_KEEP_BACK_BYTES},
                      ReaderCase{"numbered.mp4", 0}, ReaderCase{"numbered.mkv", 0},
                      ReaderCase{"numbered.mov", CPictureReader::DEFAULT_KEEP_BACK_BYTES},
                      ReaderCase{"numbered.avi", CPictureReader::DEFAULT_KEEP_BACK_BYTES},
                      ReaderCase{"numbered.webm", CPictureReader::DEFAULT_KEEP_BACK_BYTES},
                      ReaderCase{"numbered.wmv", CPictureReader::DEFAULT_KEEP_BACK_BYTES},
                      ReaderCase{"numbered.flv", 0},
                      ReaderCase{"numbered_vbr_h264.ts", CPictureReader::DEFAULT_KEEP_BACK_BYTES},
                      ReaderCase{"numbered_vbr_h264.ts", 0},
                      ReaderCase{"numbered_vbr_mpeg2.ts", 0},
                      ReaderCase{"numbered_vbr.mpg", CPictureReader::DEFAULT_KEEP_BACK_BYTES},
                      ReaderCase{"numbered_wrap.ts", 0},
                      ReaderCase{"numbered_one_key.mkv", 0}),
    [](const auto& info) {
        std::string name = info.param.file;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name + (info.param.keep_back_bytes ? "_kept" : "_none_kept");
    });

TEST(PictureReaderFile, RotatedPicturesSayHowToTurnThem) {
    CPictureReader reader;
    ASSERT_EQ(reader.open(fixture("numbered_rotated.mp4")), STILL_WRITTEN);
    const ShownPicture p = reader.picture_at(1000);
    ASSERT_TRUE(p.ok());
    // ffprobe says its matrix turns it 90 degrees counter-clockwise: 270 clockwise.
    EXPECT_EQ(p.rotation, 270);
    EXPECT_EQ(number_of(p.frame), 25);
}

TEST(PictureReaderFile, FilesWithoutPicturesDoNotOpen) {
    const struct {
        const char* file;
        int32_t result;
    } cases[] = {{"audio_only.mp3", STILL_NO_VIDEO},
                 {"text.txt", STILL_OPEN_FAILED},
                 {"no_such_file.mp4", STILL_OPEN_FAILED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CPictureReader reader;
        EXPECT_EQ(reader.open(fixture(c.file)), c.result);
        EXPECT_FALSE(reader.is_open());
        EXPECT_FALSE(reader.picture_at(0).ok());
        EXPECT_FALSE(reader.next_picture().ok());
    }
}

// The indexer on its own thread: the index read_key_index gives, progress that only grows
// and ends at 100, one `finished`; a cancel asked while it reads ends it without an index.
TEST(KeyIndexer, ReadsOnItsOwnThreadAndCancels) {
    const std::string ts = fixture("numbered_vbr_h264.ts");
    const KeyIndex direct = read_key_index(ts);
    ASSERT_TRUE(direct.ok());
    ASSERT_FALSE(direct.from_container_index);
    EXPECT_EQ(direct.key_times_us.size(), 4u);  // the recipe's forced key pictures

    CKeyIndexer indexer;
    std::vector<int> percents;
    std::vector<KeyIndex> finished;
    indexer.start(ts, {[&](int p) { percents.push_back(p); },
                       [&](const KeyIndex& i) { finished.push_back(i); }});
    indexer.wait();
    EXPECT_FALSE(indexer.running());
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_TRUE(finished[0].ok());
    EXPECT_EQ(finished[0].key_times_us, direct.key_times_us);
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);

    // Cancelled at its first progress, long before the end of the file.
    finished.clear();
    percents.clear();
    indexer.start(ts, {[&](int p) {
                           percents.push_back(p);
                           indexer.cancel();
                       },
                       [&](const KeyIndex& i) { finished.push_back(i); }});
    indexer.wait();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].result, KEY_INDEX_CANCELLED);
    EXPECT_TRUE(finished[0].key_times_us.empty());
    EXPECT_EQ(percents.size(), 1u);
}

}  // namespace
