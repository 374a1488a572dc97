// A picture the way a player shows it, fitted into a box: its samples stretched to their
// shape (a 720x576 picture of 16:15 samples is 768 wide), turned upright, and scaled as
// large as the box allows without changing that shape.
#pragma once

#include "engine/preview_grabber.h"

struct AVFrame;

struct FittedSize {
    int width = 0;
    int height = 0;
};

// The largest size of the shape of a width x height picture of sample_aspect samples
// (num/den; 0 or a negative part counts as square), turned by rotation, that fits
// box_width x box_height; never below 1 x 1. 0 x 0 for an empty picture or box.
FittedSize fitted_size(int width, int height, int sample_aspect_num, int sample_aspect_den,
                       int rotation, int box_width, int box_height);

// The decoded picture scaled to fitted_size and turned upright, as RGB rows; `fast` for a
// picture shown only while the slider moves.
StillPicture fit_picture(const AVFrame* picture, int rotation, int sample_aspect_num,
                         int sample_aspect_den, int box_width, int box_height, bool fast = false);
