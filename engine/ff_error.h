// FFmpeg's text for an error code. The av_err2str macro makes a compound literal, which
// C++ does not have.
#pragma once

#include <string>

extern "C" {
#include <libavutil/error.h>
}

inline std::string ff_error_text(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_make_error_string(text, sizeof text, error);
    return text;
}
