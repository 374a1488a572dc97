#include "engine/preview_grabber.h"

#include <algorithm>
#include <cmath>

#include "engine/ff_holders.h"
#include "engine/jpeg_still.h"

namespace {

// What one grab makes; the holders release it on every way out.
struct GrabState {
    ff::InputPtr format;
    ff::CodecCtxPtr video_dec;
    ff::PacketPtr packet;
    ff::FramePtr decoded;
    ff::FramePtr scaled;
    ff::SwsPtr scaler;
};

// The record only borrows from GrabState; nothing may point into it once it is gone.
void clear_working_fields(MediaJob* job) {
    job->input_ctx = nullptr;
    job->video_dec_ctx = nullptr;
    job->audio_dec_ctx = nullptr;
    job->input_packet = nullptr;
    job->decoded_picture = nullptr;
    job->scaled_picture = nullptr;
    job->scaler = nullptr;
}

void choose_streams(MediaJob* job, const AVFormatContext* fmt) {
    job->video_stream_index = -1;
    job->audio_stream_index = -1;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVMediaType type = fmt->streams[i]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO) job->video_stream_index = static_cast<int32_t>(i);
        if (type == AVMEDIA_TYPE_AUDIO) job->audio_stream_index = static_cast<int32_t>(i);
    }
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

int32_t open_for_grab(MediaJob* job, GrabState& g) {
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) return STILL_OPEN_FAILED;
    // On failure avformat_open_input frees the context itself.
    if (avformat_open_input(&raw, job->probe_path.c_str(), nullptr, nullptr) != 0)
        return STILL_OPEN_FAILED;
    g.format.reset(raw);
    job->input_ctx = raw;
    if (!header_tells_enough(raw) && avformat_find_stream_info(raw, nullptr) < 0)
        return STILL_NO_STREAM_INFO;

    choose_streams(job, raw);
    if (job->video_stream_index < 0) return STILL_NO_VIDEO;

    const AVStream* st = raw->streams[job->video_stream_index];
    job->video_decoder = avcodec_find_decoder(st->codecpar->codec_id);
    if (!job->video_decoder) return STILL_NO_VIDEO_DECODER;
    g.video_dec.reset(avcodec_alloc_context3(job->video_decoder));
    if (!g.video_dec) return STILL_VIDEO_DECODER_FAILED;
    AVCodecContext* dec = g.video_dec.get();
    if (avcodec_parameters_to_context(dec, st->codecpar) < 0) return STILL_VIDEO_DECODER_FAILED;
    dec->pkt_timebase = st->time_base;
    // One picture is wanted, so frame threads (which hold back a picture per thread
    // before the first comes out) would only add latency; slices split one picture.
    dec->thread_count = 0;
    dec->thread_type = FF_THREAD_SLICE;
    if (avcodec_open2(dec, job->video_decoder, nullptr) < 0) return STILL_VIDEO_DECODER_FAILED;
    job->video_dec_ctx = dec;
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
int64_t locate_key_frame_by_bytes(MediaJob* job, GrabState& g, int64_t offset, int64_t size) {
    AVFormatContext* fmt = g.format.get();
    const AVStream* st = fmt->streams[job->video_stream_index];
    const double tick = av_q2d(st->time_base);
    if (tick <= 0.0) return -1;
    // The position counts from the start of the whole file, as the time seek's does.
    int64_t start = st->start_time;
    if (fmt->start_time != AV_NOPTS_VALUE)
        start = av_rescale_q(fmt->start_time, AV_TIME_BASE_Q, st->time_base);
    if (start == AV_NOPTS_VALUE) return -1;
    const double position = job->range_start_s[job->current_file];
    const int64_t target = start + std::llround(position / tick);
    const int64_t latest =
        start + std::llround(2.0 * job->duration_us / 1e6 / tick) + std::llround(60.0 / tick);
    AVPacket* pkt = g.packet.get();

    // Step back by about a second of the file's data at first, then ever further for
    // long groups of pictures.
    const double bytes_per_second = static_cast<double>(size) / (job->duration_us / 1e6);
    int64_t step = std::max<int64_t>(static_cast<int64_t>(bytes_per_second), 256 * 1024);
    for (int attempt = 0; attempt < 16; ++attempt) {
        if (av_seek_frame(fmt, -1, offset, AVSEEK_FLAG_BYTE) < 0) return -1;
        int64_t best = -1;
        while (av_read_frame(fmt, pkt) >= 0) {
            const bool key = pkt->stream_index == job->video_stream_index &&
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
bool seek_to_position(MediaJob* job, GrabState& g) {
    const double position = job->range_start_s[job->current_file];
    if (!(position > 0.0)) return false;
    AVFormatContext* fmt = g.format.get();
    const int64_t size = fmt->pb ? avio_size(fmt->pb) : -1;
    if ((fmt->iformat->flags & AVFMT_TS_DISCONT) && job->duration_us > 0 && size > 0) {
        const double fraction = std::min(1.0, position / (job->duration_us / 1e6));
        const auto offset = static_cast<int64_t>(fraction * static_cast<double>(size));
        const int64_t key = locate_key_frame_by_bytes(job, g, offset, size);
        av_seek_frame(fmt, -1, key >= 0 ? key : offset, AVSEEK_FLAG_BYTE);
        return key >= 0;
    }
    const auto ts = static_cast<int64_t>((position + job->input_start_s) * 1000000.0);
    // Seek in the previewed stream's own ticks, rounded down: FFmpeg's conversion rounds
    // to the nearest tick, and half a frame up can land on the key frame after the
    // position.
    const AVStream* st = fmt->streams[job->video_stream_index];
    av_seek_frame(fmt, job->video_stream_index,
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
bool decode_first_picture(MediaJob* job, GrabState& g, bool skip_to_key) {
    AVFormatContext* fmt = g.format.get();
    AVCodecContext* dec = g.video_dec.get();
    AVPacket* pkt = g.packet.get();
    AVFrame* frame = g.decoded.get();
    bool first = true;
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index != job->video_stream_index ||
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

int32_t grab(MediaJob* job, GrabState& g) {
    const int32_t opened = open_for_grab(job, g);
    if (opened != STILL_WRITTEN) return opened;

    g.decoded.reset(av_frame_alloc());
    g.scaled.reset(av_frame_alloc());
    g.packet.reset(av_packet_alloc());
    if (!g.decoded || !g.scaled || !g.packet) return STILL_NO_PICTURE;
    AVFrame* scaled = g.scaled.get();
    scaled->format = AV_PIX_FMT_RGB24;
    scaled->width = STILL_WIDTH;
    scaled->height = STILL_HEIGHT;
    // Alignment 1: rows of exactly 320 x 3 bytes, as the JPEG writer reads them.
    if (av_frame_get_buffer(scaled, 1) < 0 || scaled->linesize[0] != STILL_ROW_BYTES)
        return STILL_NO_PICTURE;
    job->decoded_picture = g.decoded.get();
    job->scaled_picture = scaled;
    job->input_packet = g.packet.get();
    job->got_picture = 0;

    job->input_start_s = container_start_s(g.format.get());

    if (!decode_first_picture(job, g, seek_to_position(job, g))) return STILL_NO_PICTURE;
    job->got_picture = 1;

    const AVFrame* pic = g.decoded.get();
    g.scaler.reset(sws_getContext(pic->width, pic->height, AVPixelFormat(pic->format), STILL_WIDTH,
                                  STILL_HEIGHT, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr,
                                  nullptr));
    if (!g.scaler) return STILL_SCALER_FAILED;
    job->scaler = g.scaler.get();
    sws_scale(g.scaler.get(), pic->data, pic->linesize, 0, pic->height, scaled->data,
              scaled->linesize);
    if (!write_jpeg_still(job->still_path, scaled->data[0])) return STILL_WRITE_FAILED;
    return STILL_WRITTEN;
}

}  // namespace

int32_t grab_preview_still(MediaJob* job) {
    job->input_start_s = 0.0;
    job->video_stream_index = -1;
    job->audio_stream_index = -1;
    clear_working_fields(job);
    int32_t result;
    {
        GrabState g;
        result = grab(job, g);
        clear_working_fields(job);
    }
    return result;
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
