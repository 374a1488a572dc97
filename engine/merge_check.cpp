#include "engine/merge_check.h"

#include <functional>

#include "engine/ff_holders.h"
#include "engine/stream_choice.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

struct StreamFacts {
    std::string extension;
    std::string size;
    std::string rotation;
    std::string video_codec, video_profile, pixel_format;
    std::string audio_codec, audio_profile, sample_rate, channels;
};

std::string extension_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string profile_text(const AVCodecParameters* par) {
    if (const char* name = avcodec_profile_name(par->codec_id, par->profile)) return name;
    return std::to_string(par->profile);
}

bool read_facts(const std::string& path, StreamFacts& f) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) != 0) return false;
    ff::InputPtr in(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) return false;
    const AVCodecParameters* video = nullptr;
    const AVCodecParameters* audio = nullptr;
    int rotation = 0;
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        const AVCodecParameters* par = raw->streams[i]->codecpar;
        if (is_picture_stream(raw->streams[i])) {
            video = par;
            rotation = display_rotation(raw->streams[i]);
        }
        if (par->codec_type == AVMEDIA_TYPE_AUDIO) audio = par;
    }
    f.extension = extension_of(path);
    f.video_codec = f.audio_codec = "none";
    if (video) {
        f.size = std::to_string(video->width) + "*" + std::to_string(video->height);
        f.rotation = std::to_string(rotation);
        f.video_codec = avcodec_get_name(video->codec_id);
        f.video_profile = profile_text(video);
        const char* pix = av_get_pix_fmt_name(AVPixelFormat(video->format));
        f.pixel_format = pix ? pix : "unknown";
    }
    if (audio) {
        f.audio_codec = avcodec_get_name(audio->codec_id);
        f.audio_profile = profile_text(audio);
        f.sample_rate = std::to_string(audio->sample_rate);
        f.channels = std::to_string(audio->ch_layout.nb_channels);
    }
    return true;
}

}  // namespace

MergeCheck direct_merge_compatible(const std::vector<std::string>& paths) {
    static const std::pair<const char*, std::string StreamFacts::*> fields[] = {
        {"extension", &StreamFacts::extension},
        {"picture size", &StreamFacts::size},
        // One display matrix serves the whole joined file.
        {"rotation", &StreamFacts::rotation},
        {"video codec", &StreamFacts::video_codec},
        {"video profile", &StreamFacts::video_profile},
        {"pixel format", &StreamFacts::pixel_format},
        {"audio codec", &StreamFacts::audio_codec},
        {"audio profile", &StreamFacts::audio_profile},
        {"sample rate", &StreamFacts::sample_rate},
        {"channel count", &StreamFacts::channels},
    };
    MergeCheck result;
    StreamFacts previous;
    for (size_t i = 0; i < paths.size(); ++i) {
        StreamFacts current;
        if (!read_facts(paths[i], current)) {
            result.compatible = false;
            result.field = "unreadable";
            result.index = i;
            return result;
        }
        if (i > 0) {
            for (const auto& [name, member] : fields) {
                if (previous.*member == current.*member) continue;
                result.compatible = false;
                result.field = name;
                result.index = i;
                result.first_value = previous.*member;
                result.second_value = current.*member;
                return result;
            }
        }
        previous = std::move(current);
    }
    return result;
}
