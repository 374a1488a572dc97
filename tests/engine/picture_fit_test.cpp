// The shape a preview picture is drawn in, and the picture scaled to it.
#include "engine/picture_fit.h"

#include <gtest/gtest.h>

#include "engine/picture_reader.h"
#include "tests/support/media_check.h"

TEST(PictureFit, TheShapeAPlayerShowsFittedIntoTheBox) {
    struct Case {
        const char* what;
        int w, h, sar_num, sar_den, rotation, box_w, box_h;
        int fit_w, fit_h;
    };
    const Case cases[] = {
        {"4:3 in a wide box: bars left and right", 320, 240, 1, 1, 0, 1000, 500, 667, 500},
        {"2.39:1 in a 4:3 box: bars above and below", 1920, 804, 1, 1, 0, 800, 600, 800, 335},
        {"the box's own shape fills it", 1920, 1080, 1, 1, 0, 1280, 720, 1280, 720},
        {"a small picture grows", 160, 120, 1, 1, 0, 800, 600, 800, 600},
        {"PAL 16:9 samples (64:45)", 720, 576, 64, 45, 0, 1024, 1024, 1024, 576},
        {"PAL 4:3 samples (16:15)", 720, 576, 16, 15, 0, 768, 768, 768, 576},
        {"unknown samples count as square", 720, 576, 0, 1, 0, 720, 720, 720, 576},
        {"a phone video turned a quarter", 1920, 1080, 1, 1, 90, 1000, 1000, 563, 1000},
        {"turned half: the same shape", 1920, 1080, 1, 1, 180, 1000, 1000, 1000, 563},
        {"a box one pixel high", 1920, 1080, 1, 1, 0, 1000, 1, 2, 1},
        {"a sliver still gets a pixel", 10000, 1, 1, 1, 0, 100, 100, 100, 1},
        {"an empty box", 320, 240, 1, 1, 0, 0, 100, 0, 0},
    };
    for (const Case& c : cases) {
        const FittedSize size =
            fitted_size(c.w, c.h, c.sar_num, c.sar_den, c.rotation, c.box_w, c.box_h);
        EXPECT_EQ(size.width, c.fit_w) << c.what;
        EXPECT_EQ(size.height, c.fit_h) << c.what;
    }
}

// numbered_rotated.mp4 is stored 320x240 and turned a quarter counter-clockwise by its
// display matrix: it comes out 3:4, its horizontal bands standing upright as columns, the
// top band (picture 25: digit 9, bright) on the left and the bottom one (digit 0, dark) on
// the right.
TEST(PictureFit, ARotatedPictureIsFittedUpright) {
    CPictureReader reader;
    ASSERT_EQ(reader.open(testing_support::fixture("numbered_rotated.mp4")), STILL_WRITTEN);
    const ShownPicture p = reader.picture_at(1000);
    ASSERT_TRUE(p.ok());
    ASSERT_EQ(p.rotation, 270);
    const StillPicture still =
        fit_picture(p.frame, p.rotation, p.sample_aspect_num, p.sample_aspect_den, 600, 600);
    ASSERT_TRUE(still.ok());
    EXPECT_EQ(still.width, 450);
    EXPECT_EQ(still.height, 600);
    ASSERT_EQ(still.rgb.size(), size_t(still.width) * 3 * still.height);
    const auto red = [&](int x, int y) {
        return int(still.rgb[(size_t(y) * still.width + x) * 3]);
    };
    for (int y : {30, 300, 570}) {
        EXPECT_GT(red(40, y), 100) << y;
        EXPECT_LT(red(still.width - 40, y), 40) << y;
    }
}
