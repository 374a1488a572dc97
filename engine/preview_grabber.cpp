#include "engine/preview_grabber.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/ff_holders.h"
#include "engine/key_seek.h"
#include "engine/picture_turn.h"
#include "engine/stream_choice.h"

namespace {

// What one grab makes; the holders release it on every way out.
struct GrabState {
    std::string path;
    double position_s = 0.0;
    int width = 0;
    int height = 0;
    int video_stream_index = -1;
    double input_start_s = 0.0;
    // The key picture the seek found: packets before it are passed over, since some
    // containers' own seek lands a key picture or two early.
    int64_t wanted_key_pts = AV_NOPTS_VALUE;
    ff::InputPtr format;
    ff::CodecCtxPtr video_dec;
    ff::PacketPtr packet;
    ff::FramePtr decoded;
    ff::SwsPtr scaler;
};

int last_video_stream(const AVFormatContext* fmt) {
    int video = -1;
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (is_picture_stream(fmt->streams[i])) video = static_cast<int>(i);
    return video;
}

// Reading the stream information decodes a picture at the start of the file (for the
// pixel format alone), as costly as the still itself at 1080p. The grab needs none of
// it when the header already names every stream, the previewed stream's codec and
// where each stream starts (MP4, MOV, AVI do); the decoder learns the rest from the
// picture it decodes anyway.
bool header_tells_enough(const AVFormatContext* fmt) {
    if (fmt->ctx_flags & AVFMTCTX_NOHEADER) return false;
    int video = -1;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        if (is_picture_stream(st)) video = static_cast<int>(i);
        if (st->start_time == AV_NOPTS_VALUE) return false;
    }
    return video >= 0 && fmt->streams[video]->codecpar->codec_id != AV_CODEC_ID_NONE;
}

// The container's start in seconds: what reading the stream information would have
// found, from the streams' own starts when it was not read.
double container_start_s(const AVFormatContext* fmt) {
    if (fmt->start_time != AV_NOPTS_VALUE) return fmt->start_time / 1000000.0;
    int64_t start = AV_NOPTS_VALUE;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        if (st->start_time == AV_NOPTS_VALUE) continue;
        const int64_t s = av_rescale_q(st->start_time, st->time_base, AV_TIME_BASE_Q);
        if (start == AV_NOPTS_VALUE || s < start) start = s;
    }
    return start != AV_NOPTS_VALUE ? start / 1000000.0 : 0.0;
}

int32_t open_for_grab(GrabState& g) {
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) return STILL_OPEN_FAILED;
    // On failure avformat_open_input frees the context itself.
    if (avformat_open_input(&raw, g.path.c_str(), nullptr, nullptr) != 0) return STILL_OPEN_FAILED;
    g.format.reset(raw);
    if (!header_tells_enough(raw) && avformat_find_stream_info(raw, nullptr) < 0)
        return STILL_NO_STREAM_INFO;

    g.video_stream_index = last_video_stream(raw);
    if (g.video_stream_index < 0) return STILL_NO_VIDEO;

    const AVStream* st = raw->streams[g.video_stream_index];
    const AVCodec* decoder = avcodec_find_decoder(st->codecpar->codec_id);
    if (!decoder) return STILL_NO_VIDEO_DECODER;
    g.video_dec.reset(avcodec_alloc_context3(decoder));
    if (!g.video_dec) return STILL_VIDEO_DECODER_FAILED;
    AVCodecContext* dec = g.video_dec.get();
    if (avcodec_parameters_to_context(dec, st->codecpar) < 0) return STILL_VIDEO_DECODER_FAILED;
    dec->pkt_timebase = st->time_base;
    // One picture is wanted, so frame threads (which hold back a picture per thread
    // before the first comes out) would only add latency; slices split one picture.
    dec->thread_count = 0;
    dec->thread_type = FF_THREAD_SLICE;
    if (avcodec_open2(dec, decoder, nullptr) < 0) return STILL_VIDEO_DECODER_FAILED;
    return STILL_WRITTEN;
}

// Puts the input right at the key picture at or before the position, found by the same
// seek as a cut's start. Returns whether video packets before that key picture must be
// passed over (decoding from the middle of a group of pictures gives damaged pictures).
bool seek_to_position(GrabState& g) {
    if (!(g.position_s > 0.0)) return false;
    AVFormatContext* fmt = g.format.get();
    const AVStream* st = fmt->streams[g.video_stream_index];
    // Rounded down: a tick up could land on the key picture after the position.
    const int64_t target = av_rescale_q_rnd(std::llround((g.position_s + g.input_start_s) * 1e6),
                                            AV_TIME_BASE_Q, st->time_base, AV_ROUND_DOWN);
    const KeyPicture key = seek_key_at_or_before(fmt, g.video_stream_index, target);
    if (!key.found) return false;
    g.wanted_key_pts = key.pts;
    (void)seek_to_key(fmt, g.video_stream_index, key);
    return true;
}

// A key frame decoded on its own: the decoder is told no more packets follow, so it
// gives the picture at once instead of after the pictures it holds back for
// reordering (two or three more decodes at 1080p). A field of an interlaced picture may
// come in a packet of its own, and half a picture is not a still, so an interlaced
// result is not trusted.
bool decode_key_frame_alone(AVCodecContext* dec, const AVPacket* pkt, AVFrame* frame) {
    if (avcodec_send_packet(dec, pkt) < 0 || avcodec_send_packet(dec, nullptr) < 0) return false;
    return avcodec_receive_frame(dec, frame) == 0 && !frame->interlaced_frame;
}

// Decodes until the first complete picture; false when the file ends without one.
bool decode_first_picture(GrabState& g, bool skip_to_key) {
    AVFormatContext* fmt = g.format.get();
    AVCodecContext* dec = g.video_dec.get();
    AVPacket* pkt = g.packet.get();
    AVFrame* frame = g.decoded.get();
    bool first = true;
    while (av_read_frame(fmt, pkt) >= 0) {
        const int64_t pts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
        const bool wanted_key =
            (pkt->flags & AV_PKT_FLAG_KEY) && (g.wanted_key_pts == AV_NOPTS_VALUE ||
                                               pts == AV_NOPTS_VALUE || pts >= g.wanted_key_pts);
        if (pkt->stream_index != g.video_stream_index || (skip_to_key && !wanted_key)) {
            av_packet_unref(pkt);
            continue;
        }
        skip_to_key = false;
        if (first && (pkt->flags & AV_PKT_FLAG_KEY)) {
            if (decode_key_frame_alone(dec, pkt, frame)) {
                av_packet_unref(pkt);
                return true;
            }
            // Start again the ordinary way, from the same key frame.
            av_frame_unref(frame);
            avcodec_flush_buffers(dec);
        }
        first = false;
        const int sent = avcodec_send_packet(dec, pkt);
        av_packet_unref(pkt);
        if (sent < 0 && sent != AVERROR(EAGAIN)) continue;  // a damaged packet: read on
        const int got = avcodec_receive_frame(dec, frame);
        if (got == 0) return true;
        if (got != AVERROR(EAGAIN)) return false;
    }
    // Pictures the decoder still holds back for reordering are complete ones too.
    if (avcodec_send_packet(dec, nullptr) < 0) return false;
    return avcodec_receive_frame(dec, frame) == 0;
}

int32_t grab(GrabState& g, StillPicture& picture) {
    const int32_t opened = open_for_grab(g);
    if (opened != STILL_WRITTEN) return opened;

    g.decoded.reset(av_frame_alloc());
    g.packet.reset(av_packet_alloc());
    if (!g.decoded || !g.packet) return STILL_NO_PICTURE;

    g.input_start_s = container_start_s(g.format.get());
    if (!decode_first_picture(g, seek_to_position(g))) return STILL_NO_PICTURE;

    const AVFrame* pic = g.decoded.get();
    // A picture the display matrix turns is scaled to the turned size first, then turned
    // upright: the picture asked for is the one a player shows.
    const int rotation = display_rotation(g.format->streams[g.video_stream_index]);
    const bool sideways = rotation == 90 || rotation == 270;
    const int scaled_w = sideways ? g.height : g.width;
    const int scaled_h = sideways ? g.width : g.height;
    g.scaler.reset(sws_getContext(pic->width, pic->height, AVPixelFormat(pic->format), scaled_w,
                                  scaled_h, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr,
                                  nullptr));
    if (!g.scaler) return STILL_SCALER_FAILED;
    // The scaler writes straight into packed rows: width * 3 bytes each, no padding.
    std::vector<uint8_t> scaled(static_cast<size_t>(scaled_w) * 3 * scaled_h, 0);
    uint8_t* planes[4] = {scaled.data(), nullptr, nullptr, nullptr};
    int strides[4] = {scaled_w * 3, 0, 0, 0};
    sws_scale(g.scaler.get(), pic->data, pic->linesize, 0, pic->height, planes, strides);
    if (rotation == 0) {
        picture.rgb = std::move(scaled);
    } else {
        picture.rgb.assign(scaled.size(), 0);
        turn_plane(scaled.data(), scaled_w * 3, scaled_w, scaled_h, 3, rotation, picture.rgb.data(),
                   g.width * 3);
    }
    picture.width = g.width;
    picture.height = g.height;
    return STILL_WRITTEN;
}

}  // namespace

StillPicture grab_picture(const std::string& path, double position_s, int width, int height) {
    StillPicture picture;
    if (width <= 0 || height <= 0) return picture;
    GrabState g;
    g.path = path;
    g.position_s = position_s;
    g.width = width;
    g.height = height;
    picture.result = grab(g, picture);
    if (!picture.ok()) {
        picture.rgb.clear();
        picture.width = picture.height = 0;
    }
    return picture;
}

const char* still_result_text(int32_t result) {
    switch (result) {
        case STILL_WRITTEN:
            return "still written";
        case STILL_OPEN_FAILED:
            return "the file cannot be opened as media";
        case STILL_NO_STREAM_INFO:
            return "the file's streams cannot be read";
        case STILL_NO_VIDEO:
            return "the file has no video stream";
        case STILL_NO_VIDEO_DECODER:
            return "no decoder for the file's video";
        case STILL_VIDEO_DECODER_FAILED:
            return "the video decoder cannot be opened";
        case STILL_NO_PICTURE:
            return "no picture could be decoded at that position";
        case STILL_SCALER_FAILED:
            return "the picture cannot be scaled";
        case STILL_WRITE_FAILED:
            return "the still cannot be written there";
        default:
            return "unknown failure";
    }
}
