#include "jobs/source_extension.h"

#include <cstring>

#include "jobs/output_naming.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace {

// The first name of a comma-separated FFmpeg name list.
std::string first_name(const char* names) {
    if (!names) {
        return {};
    }
    const char* comma = std::strchr(names, ',');
    return comma ? std::string(names, comma) : std::string(names);
}

}  // namespace

std::string direct_output_extension(const std::string& source_path) {
    if (has_file_extension(source_path)) {
        return file_extension(source_path);
    }
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, source_path.c_str(), nullptr, nullptr) != 0) {
        return {};
    }
    const std::string demuxer = first_name(raw->iformat->name);
    const std::string demuxer_ext = first_name(raw->iformat->extensions);
    std::string brand;
    if (const AVDictionaryEntry* e = av_dict_get(raw->metadata, "major_brand", nullptr, 0)) {
        brand = e->value;
    }
    avformat_close_input(&raw);

    // The QuickTime demuxer reads MP4 too; the file's brand tells the two apart.
    if (demuxer == "mov") {
        return brand.rfind("qt", 0) == 0 ? ".mov" : ".mp4";
    }
    // The muxer of the same name knows the container's usual extension.
    if (const AVOutputFormat* muxer = av_guess_format(demuxer.c_str(), nullptr, nullptr)) {
        const std::string ext = first_name(muxer->extensions);
        if (!ext.empty()) {
            return "." + ext;
        }
    }
    return demuxer_ext.empty() ? std::string() : "." + demuxer_ext;
}
