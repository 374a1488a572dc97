#include "engine/preview_grabber.h"

#include <algorithm>
#include <cmath>

#include "engine/ff_holders.h"

namespace {

// What one grab makes; the holders release it on every way out.
struct GrabState {
    std::string path;
    double position_s = 0.0;
    int width = 0;
    int height = 0;
    int video_stream_index = -1;
    double input_start_s = 0.0;
    int64_t duration_us = 0;
    ff::InputPtr format;
    ff::CodecCtxPtr video_dec;
    ff::PacketPtr packet;
    ff::FramePtr decoded;
    ff::SwsPtr scaler;
};

int last_video_stream(const AVFormatContext* fmt) {
    int video = -1;
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            video = static_cast<int>(i);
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
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) video = static_cast<int>(i);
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
    // The duration places a transport stream's byte seek.
    g.duration_us = raw->duration;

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

// Presentation time of a packet, its decoding time when it has none.
int64_t packet_time(const AVPacket* pkt) {
    return pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
}

// Transport streams are positioned by bytes, since their time stamps may jump. The
// offset in proportion to the position only lands near the right place, so from there
// look for the last key frame whose time is not past the position, stepping back
// when the first key frame found already is. Returns its byte offset, or -1 when the
// time stamps cannot be trusted for that (the caller then keeps the plain offset).
int64_t locate_key_frame_by_bytes(GrabState& g, int64_t offset, int64_t size) {
    AVFormatContext* fmt = g.format.get();
    const AVStream* st = fmt->streams[g.video_stream_index];
    const double tick = av_q2d(st->time_base);
    if (tick <= 0.0) return -1;
    // The position counts from the start of the whole file, as the time seek's does.
    int64_t start = st->start_time;
    if (fmt->start_time != AV_NOPTS_VALUE)
        start = av_rescale_q(fmt->start_time, AV_TIME_BASE_Q, st->time_base);
    if (start == AV_NOPTS_VALUE) return -1;
    const int64_t target = start + std::llround(g.position_s / tick);
    const int64_t latest =
        start + std::llround(2.0 * g.duration_us / 1e6 / tick) + std::llround(60.0 / tick);
    AVPacket* pkt = g.packet.get();

    // Step back by about a second of the file's data at first, then ever further for
    // long groups of pictures.
    const double bytes_per_second = static_cast<double>(size) / (g.duration_us / 1e6);
    int64_t step = std::max<int64_t>(static_cast<int64_t>(bytes_per_second), 256 * 1024);
    for (int attempt = 0; attempt < 16; ++attempt) {
        if (av_seek_frame(fmt, -1, offset, AVSEEK_FLAG_BYTE) < 0) return -1;
        int64_t best = -1;
        while (av_read_frame(fmt, pkt) >= 0) {
            const bool key = pkt->stream_index == g.video_stream_index &&
                             (pkt->flags & AV_PKT_FLAG_KEY) && pkt->pos >= 0;
            const int64_t t = packet_time(pkt);
            const int64_t pos = pkt->pos;
            av_packet_unref(pkt);
            if (!key || t == AV_NOPTS_VALUE) continue;
            if (t < start || t > latest) return -1;  // a jump: times say nothing here
            if (t > target) break;
            best = pos;
        }
        if (best >= 0) return best;
        if (offset == 0) return -1;
        offset = std::max<int64_t>(0, offset - step);
        step *= 2;
    }
    return -1;
}

// Puts the input at the key frame at or before the position. Returns whether video
// packets before the first key frame must be passed over (decoding from the middle of
// a group of pictures gives damaged pictures).
bool seek_to_position(GrabState& g) {
    const double position = g.position_s;
    if (!(position > 0.0)) return false;
    AVFormatContext* fmt = g.format.get();
    const int64_t size = fmt->pb ? avio_size(fmt->pb) : -1;
    if ((fmt->iformat->flags & AVFMT_TS_DISCONT) && g.duration_us > 0 && size > 0) {
        const double fraction = std::min(1.0, position / (g.duration_us / 1e6));
        const auto offset = static_cast<int64_t>(fraction * static_cast<double>(size));
        const int64_t key = locate_key_frame_by_bytes(g, offset, size);
        av_seek_frame(fmt, -1, key >= 0 ? key : offset, AVSEEK_FLAG_BYTE);
        return key >= 0;
    }
    const auto ts = static_cast<int64_t>((position + g.input_start_s) * 1000000.0);
    // Seek in the previewed stream's own ticks, rounded down: FFmpeg's conversion rounds
    // to the nearest tick, and half a frame up can land on the key frame after the
    // position.
    const AVStream* st = fmt->streams[g.video_stream_index];
    av_seek_frame(fmt, g.video_stream_index,
                  av_rescale_q_rnd(ts, AV_TIME_BASE_Q, st->time_base, AV_ROUND_DOWN),
                  AVSEEK_FLAG_BACKWARD);
    return false;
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
        if (pkt->stream_index != g.video_stream_index ||
            (skip_to_key && !(pkt->flags & AV_PKT_FLAG_KEY))) {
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
    g.scaler.reset(sws_getContext(pic->width, pic->height, AVPixelFormat(pic->format), g.width,
                                  g.height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr,
                                  nullptr));
    if (!g.scaler) return STILL_SCALER_FAILED;
    // The scaler writes straight into the picture's rows: width * 3 bytes each, no padding.
    picture.rgb.assign(static_cast<size_t>(g.width) * 3 * g.height, 0);
    uint8_t* planes[4] = {picture.rgb.data(), nullptr, nullptr, nullptr};
    int strides[4] = {g.width * 3, 0, 0, 0};
    sws_scale(g.scaler.get(), pic->data, pic->linesize, 0, pic->height, planes, strides);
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
