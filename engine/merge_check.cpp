/*
 * Decides whether files can be joined by stream copy by reading comparable facts from each file
 * and comparing each file with the one before it. read_facts opens a file, takes the last stream
 * is_picture_stream accepts and the last audio stream, and turns their parameters into text; for
 * H.264 and MPEG-4 video it then reads the decoding setup from codec-private data or from the
 * first key packet. direct_merge_compatible compares the text facts in a fixed order, then the
 * decoding setups through setups_differ, stopping at the first difference and recording it in a
 * MergeCheck.
 */
#include "engine/merge_check.h"

#include <functional>

#include "engine/ff_holders.h"
#include "engine/stream_choice.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

// One file's facts that must match across a join, held as text so each compares with == and is
// reported as it stands; video_part says which kind of setup video_setup holds.
struct StreamFacts {
    std::string extension;
    std::string size;
    std::string rotation;
    std::string video_codec, video_profile, pixel_format;
    std::string audio_codec, audio_profile, sample_rate, channels;
    DecodingSetup video_setup, audio_setup;
    ParameterPart video_part = ParameterPart::H264_SEQUENCE;
};

// How far the first key picture of a file without codec-private data is looked for.
constexpr int KEY_PACKET_SEARCH_LIMIT = 2000;

// Takes the text after the last dot of the part after the last slash, so a dot in a folder name is
// ignored: "/a.b/clip" gives an empty extension.
std::string extension_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string profile_text(const AVCodecParameters* par) {
    // A profile without a name is reported as its number, so two unnamed profiles still compare by
    // value.
    if (const char* name = avcodec_profile_name(par->codec_id, par->profile)) return name;
    return std::to_string(par->profile);
}

DecodingSetup setup_from_bytes(AVCodecID codec, const uint8_t* data, size_t size,
                               int nal_length_size, bool codec_private) {
    // H.264 codec-private data and in-stream H.264 are parsed differently; any other codec goes to
    // mpeg4_setup, as only H.264 and MPEG-4 streams reach this call.
    if (codec == AV_CODEC_ID_H264)
        return codec_private ? h264_setup_from_extradata(data, size)
                             : h264_setup_from_packet(data, size, nal_length_size);
    return mpeg4_setup(data, size);
}

// The setup of the video stream: from the codec-private data, else (a transport stream,
// a raw stream) from the stream's first key packet, where encoders repeat it.
DecodingSetup video_setup_of(AVFormatContext* in, int index) {
    const AVCodecParameters* par = in->streams[index]->codecpar;
    DecodingSetup setup =
        setup_from_bytes(par->codec_id, par->extradata, par->extradata_size, 0, true);
    // When the codec-private data already gives a setup, no packets are read.
    if (setup.read()) return setup;
    // Rewinds to the start before reading packets, falling back to avformat_seek_file when the
    // backward seek fails.
    if (av_seek_frame(in, -1, 0, AVSEEK_FLAG_BACKWARD) < 0)
        avformat_seek_file(in, -1, INT64_MIN, 0, INT64_MAX, 0);
    ff::PacketPtr packet(av_packet_alloc());
    // Without a packet, the result from the codec-private data is returned as it is.
    if (!packet) return setup;
    // The NAL length size comes from the codec-private data; MPEG-4 passes 0.
    const int length_size = par->codec_id == AV_CODEC_ID_H264
                                ? h264_nal_length_size(par->extradata, par->extradata_size)
                                : 0;
    // At most KEY_PACKET_SEARCH_LIMIT packets of all streams are read, so a stream with no key
    // packet early on ends the search without reading the whole file.
    for (int read = 0; read < KEY_PACKET_SEARCH_LIMIT && av_read_frame(in, packet.get()) >= 0;
         ++read) {
        const bool key = packet->stream_index == index && (packet->flags & AV_PKT_FLAG_KEY);
        if (key) {
            DecodingSetup from_packet =
                setup_from_bytes(par->codec_id, packet->data, packet->size, length_size, false);
            av_packet_unref(packet.get());
            // Only the stream's first key packet is tried; if it yields no setup, the
            // codec-private result is kept.
            return from_packet.read() ? from_packet : setup;
        }
        av_packet_unref(packet.get());
    }
    return setup;
}

bool read_facts(const std::string& path, StreamFacts& f) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) != 0) return false;
    // The holder takes the context only after a successful open, and closes it on every later
    // return.
    ff::InputPtr in(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) return false;
    const AVCodecParameters* video = nullptr;
    const AVCodecParameters* audio = nullptr;
    int rotation = 0;
    int video_index = -1;
    // Later streams overwrite earlier ones, so the last matching video and audio streams are the
    // ones compared.
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        const AVCodecParameters* par = raw->streams[i]->codecpar;
        if (is_picture_stream(raw->streams[i])) {
            video = par;
            rotation = display_rotation(raw->streams[i]);
            video_index = static_cast<int>(i);
        }
        if (par->codec_type == AVMEDIA_TYPE_AUDIO) audio = par;
    }
    f.extension = extension_of(path);
    // A missing stream reports "none" as its codec, so a file with sound and one without differ at
    // the audio codec field.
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
        // Only AAC audio gets a decoding setup; other codecs leave audio_setup at its default.
        if (audio->codec_id == AV_CODEC_ID_AAC)
            f.audio_setup =
                audio_setup("AudioSpecificConfig", audio->extradata, audio->extradata_size);
    }
    // Read last: it may read packets, which the facts above no longer need.
    if (video && (video->codec_id == AV_CODEC_ID_H264 || video->codec_id == AV_CODEC_ID_MPEG4)) {
        // video_part tells setups_differ which element names apply to the video setups.
        f.video_part = video->codec_id == AV_CODEC_ID_H264 ? ParameterPart::H264_SEQUENCE
                                                           : ParameterPart::MPEG4_VIDEO_LAYER;
        f.video_setup = video_setup_of(raw, video_index);
    }
    return true;
}

// Fills `result` with the first difference of the decoding setups of two files.
bool setups_differ(const StreamFacts& first, const StreamFacts& second, MergeCheck& result) {
    // The first file's video part serves both files: this runs only after the video codec field
    // matched.
    const std::pair<const DecodingSetup StreamFacts::*, ParameterPart> setups[] = {
        {&StreamFacts::video_setup, first.video_part},
        {&StreamFacts::audio_setup, ParameterPart::AUDIO_SETUP},
    };
    for (const auto& [member, part] : setups) {
        const SetupDifference d = first_difference(first.*member, second.*member, part);
        if (!d.differs) continue;
        // The first differing part fills the result; the caller has already set its index.
        result.compatible = false;
        result.field = "decoding setup";
        result.decoding_setup = true;
        result.part = d.part;
        result.element = d.name;
        result.first_value = d.first_value;
        result.second_value = d.second_value;
        return true;
    }
    return false;
}

}  // namespace

// The return after the switch covers a value outside the named parts.
const char* parameter_part_name(ParameterPart part) {
    switch (part) {
        case ParameterPart::H264_SEQUENCE:
            return "H.264 sequence parameters";
        case ParameterPart::H264_PICTURE:
            return "H.264 picture parameters";
        case ParameterPart::MPEG4_VIDEO_LAYER:
            return "MPEG-4 video object layer header";
        case ParameterPart::AUDIO_SETUP:
            return "audio codec-private data";
    }
    return "decoding setup";
}

// A list of fewer than two files is compatible with index 0, since no pair is compared.
MergeCheck direct_merge_compatible(const std::vector<std::string>& paths) {
    // Checks run in table order, so the reported field is the first in this order that differs.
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
    // previous holds only the last file's facts: each file is compared with its immediate
    // predecessor, not with the first file.
    StreamFacts previous;
    for (size_t i = 0; i < paths.size(); ++i) {
        StreamFacts current;
        // An unreadable file ends the check at once and reports its own index.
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
            // index is set before setups_differ so a setup difference names this pair, and reset
            // to 0 when the pair matches so a compatible result reports 0.
            result.index = i;
            if (setups_differ(previous, current, result)) return result;
            result.index = 0;
        }
        // Moving passes the facts to the next round without copying their strings.
        previous = std::move(current);
    }
    return result;
}
