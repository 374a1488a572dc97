#include "engine/preview_grabber.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/ff_holders.h"
#include "engine/decoder_primer.h"
#include "engine/key_seek.h"
#include "engine/picture_input.h"
#include "engine/picture_turn.h"
#include "engine/stream_choice.h"

namespace {

// What one grab makes; the holders release it on every way out.
struct GrabState {
    std::string path;
    double position_s = 0.0;
    PictureInput in;
    // The key picture the seek found: packets before it are passed over, since some
    // containers' own seek lands a key picture or two early.
    int64_t wanted_key_pts = AV_NOPTS_VALUE;
    ff::PacketPtr packet;
    ff::FramePtr decoded;
};

// Puts the input right at the key picture at or before the position, found by the same
// seek as a cut's start. Returns whether video packets before that key picture must be
// passed over (decoding from the middle of a group of pictures gives damaged pictures).
bool seek_to_position(GrabState& g) {
    if (!(g.position_s > 0.0)) return false;
    AVFormatContext* fmt = g.in.format.get();
    const int video = g.in.video_index;
    const AVStream* st = fmt->streams[video];
    // Rounded down: a tick up could land on the key picture after the position.
    const int64_t target =
        av_rescale_q_rnd(std::llround(g.position_s * 1e6) + g.in.start_us, AV_TIME_BASE_Q,
                         st->time_base, AV_ROUND_DOWN);
    read_primer_before_seek(g.in);
    const KeyPicture key = seek_key_at_or_before(fmt, video, target);
    if (!key.found) return false;
    g.wanted_key_pts = key.pts;
    (void)seek_to_key(fmt, video, key);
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
    AVFormatContext* fmt = g.in.format.get();
    AVCodecContext* dec = g.in.decoder.get();
    AVPacket* pkt = g.packet.get();
    AVFrame* frame = g.decoded.get();
    bool first = true;
    while (av_read_frame(fmt, pkt) >= 0) {
        const int64_t pts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
        const bool wanted_key =
            (pkt->flags & AV_PKT_FLAG_KEY) && (g.wanted_key_pts == AV_NOPTS_VALUE ||
                                               pts == AV_NOPTS_VALUE || pts >= g.wanted_key_pts);
        if (pkt->stream_index != g.in.video_index || (skip_to_key && !wanted_key)) {
            av_packet_unref(pkt);
            continue;
        }
        skip_to_key = false;
        // The decoder was just opened: the first packet takes the primer along.
        const ff::PacketPtr with_primer = first ? primed_packet(g.in.primer.get(), pkt) : nullptr;
        const AVPacket* to_send = with_primer ? with_primer.get() : pkt;
        if (first && (pkt->flags & AV_PKT_FLAG_KEY)) {
            if (decode_key_frame_alone(dec, to_send, frame)) {
                av_packet_unref(pkt);
                return true;
            }
            // Start again the ordinary way, from the same key frame.
            av_frame_unref(frame);
            avcodec_flush_buffers(dec);
        }
        first = false;
        const int sent = avcodec_send_packet(dec, to_send);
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

int32_t grab(GrabState& g) {
    const int32_t opened = open_picture_input(g.path, PictureDecoding::ONE_PICTURE, g.in);
    if (opened != STILL_WRITTEN) return opened;
    g.decoded.reset(av_frame_alloc());
    g.packet.reset(av_packet_alloc());
    if (!g.decoded || !g.packet) return STILL_NO_PICTURE;
    return decode_first_picture(g, seek_to_position(g)) ? STILL_WRITTEN : STILL_NO_PICTURE;
}

}  // namespace

StillPicture scale_to_still(const AVFrame* pic, int rotation, int width, int height,
                            Scaling scaling) {
    StillPicture picture;
    if (width <= 0 || height <= 0) return picture;
    // A picture the display matrix turns is scaled to the turned size first, then turned
    // upright: the picture asked for is the one a player shows.
    const bool sideways = rotation == 90 || rotation == 270;
    const int scaled_w = sideways ? height : width;
    const int scaled_h = sideways ? width : height;
    ff::SwsPtr scaler(sws_getContext(pic->width, pic->height, AVPixelFormat(pic->format),
                                     scaled_w, scaled_h, AV_PIX_FMT_RGB24,
                                     scaling == Scaling::FAST    ? SWS_FAST_BILINEAR
                                     : scaling == Scaling::PLAIN ? SWS_BILINEAR
                                                                 : SWS_BICUBIC,
                                     nullptr,
                                     nullptr, nullptr));
    if (!scaler) {
        picture.result = STILL_SCALER_FAILED;
        return picture;
    }
    // The scaler writes straight into packed rows: width * 3 bytes each, no padding.
    std::vector<uint8_t> scaled(static_cast<size_t>(scaled_w) * 3 * scaled_h, 0);
    uint8_t* planes[4] = {scaled.data(), nullptr, nullptr, nullptr};
    int strides[4] = {scaled_w * 3, 0, 0, 0};
    sws_scale(scaler.get(), pic->data, pic->linesize, 0, pic->height, planes, strides);
    if (rotation == 0) {
        picture.rgb = std::move(scaled);
    } else {
        picture.rgb.assign(scaled.size(), 0);
        turn_plane(scaled.data(), scaled_w * 3, scaled_w, scaled_h, 3, rotation, picture.rgb.data(),
                   width * 3);
    }
    picture.width = width;
    picture.height = height;
    picture.result = STILL_WRITTEN;
    return picture;
}

StillPicture grab_picture(const std::string& path, double position_s, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    GrabState g;
    g.path = path;
    g.position_s = position_s;
    const int32_t result = grab(g);
    if (result != STILL_WRITTEN) {
        StillPicture failed;
        failed.result = result;
        return failed;
    }
    return scale_to_still(g.decoded.get(), g.in.rotation, width, height);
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
