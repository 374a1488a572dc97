#include "engine/picture_fit.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/frame.h>
}

FittedSize fitted_size(int width, int height, int sample_aspect_num, int sample_aspect_den,
                       int rotation, int box_width, int box_height) {
    if (width <= 0 || height <= 0 || box_width <= 0 || box_height <= 0) return {};
    const double aspect = sample_aspect_num > 0 && sample_aspect_den > 0
                              ? static_cast<double>(sample_aspect_num) / sample_aspect_den
                              : 1.0;
    double shown_w = width * aspect;
    double shown_h = height;
    if (rotation == 90 || rotation == 270) std::swap(shown_w, shown_h);
    const double scale = std::min(box_width / shown_w, box_height / shown_h);
    // Rounded to the nearest pixel, so a picture of the box's own shape fills it exactly.
    const int w = static_cast<int>(std::lround(shown_w * scale));
    const int h = static_cast<int>(std::lround(shown_h * scale));
    return {std::clamp(w, 1, box_width), std::clamp(h, 1, box_height)};
}

StillPicture fit_picture(const AVFrame* picture, int rotation, int sample_aspect_num,
                         int sample_aspect_den, int box_width, int box_height, bool fast) {
    if (!picture) return {};
    const FittedSize size = fitted_size(picture->width, picture->height, sample_aspect_num,
                                        sample_aspect_den, rotation, box_width, box_height);
    if (size.width == 0) return {};
    // A picture fitted into a large preview changes its size little, where bicubic
    // scaling looks no better than bilinear and costs tens of milliseconds at 1080p.
    const bool sideways = rotation == 90 || rotation == 270;
    const int out_w = sideways ? size.height : size.width;
    const int out_h = sideways ? size.width : size.height;
    const Scaling scaling = fast ? Scaling::FAST
                            : out_w * 2 > picture->width && out_h * 2 > picture->height
                                ? Scaling::PLAIN
                                : Scaling::SMOOTH;
    return scale_to_still(picture, rotation, size.width, size.height, scaling);
}
