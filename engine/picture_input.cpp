#include "engine/picture_input.h"

#include "engine/preview_grabber.h"
#include "engine/decoder_primer.h"
#include "engine/stream_choice.h"

namespace {

// Reading the stream information decodes a picture at the start of the file (for the
// pixel format alone), as costly as a still itself at 1080p. Nothing here needs it when
// the header already names every stream, the picture stream's codec and where each
// stream starts (MP4, MOV, AVI do); the decoder learns the rest from the pictures it
// decodes anyway.
bool header_tells_enough(const AVFormatContext* fmt) {
    if (fmt->ctx_flags & AVFMTCTX_NOHEADER) return false;
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (fmt->streams[i]->start_time == AV_NOPTS_VALUE) return false;
    const int video = last_picture_stream(fmt);
    return video >= 0 && fmt->streams[video]->codecpar->codec_id != AV_CODEC_ID_NONE;
}

}  // namespace

void read_primer_before_seek(PictureInput& in) {
    if (in.primer_read || !in.decoder) return;
    in.primer_read = true;
    in.primer = read_decoder_primer(in.format.get(), in.video_index);
}

int last_picture_stream(const AVFormatContext* fmt) {
    int video = -1;
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (is_picture_stream(fmt->streams[i])) video = static_cast<int>(i);
    return video;
}

int64_t container_start_us(const AVFormatContext* fmt) {
    if (fmt->start_time != AV_NOPTS_VALUE) return fmt->start_time;
    int64_t start = AV_NOPTS_VALUE;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        if (st->start_time == AV_NOPTS_VALUE) continue;
        const int64_t s = av_rescale_q(st->start_time, st->time_base, AV_TIME_BASE_Q);
        if (start == AV_NOPTS_VALUE || s < start) start = s;
    }
    return start != AV_NOPTS_VALUE ? start : 0;
}

int32_t open_picture_input(const std::string& path, PictureDecoding decoding, PictureInput& in,
                           const AVIOInterruptCB* interrupt) {
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) return STILL_OPEN_FAILED;
    if (interrupt) raw->interrupt_callback = *interrupt;
    // On failure avformat_open_input frees the context itself.
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) != 0) return STILL_OPEN_FAILED;
    in.format.reset(raw);
    if (!header_tells_enough(raw) && avformat_find_stream_info(raw, nullptr) < 0)
        return STILL_NO_STREAM_INFO;

    in.video_index = last_picture_stream(raw);
    if (in.video_index < 0) return STILL_NO_VIDEO;
    const AVStream* st = raw->streams[in.video_index];
    in.start_us = container_start_us(raw);
    in.rotation = display_rotation(st);
    // The demuxer passes over the other streams' packets.
    for (unsigned i = 0; i < raw->nb_streams; ++i)
        if (static_cast<int>(i) != in.video_index) raw->streams[i]->discard = AVDISCARD_ALL;
    if (decoding == PictureDecoding::NONE) return STILL_WRITTEN;

    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return STILL_NO_VIDEO_DECODER;
    in.decoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext* dec = in.decoder.get();
    if (!dec) return STILL_VIDEO_DECODER_FAILED;
    if (avcodec_parameters_to_context(dec, st->codecpar) < 0) return STILL_VIDEO_DECODER_FAILED;
    dec->pkt_timebase = st->time_base;
    dec->thread_count = 0;
    // Frame threads hold back a picture per thread before the first comes out: worth it
    // for a run of pictures, only latency for one.
    dec->thread_type = decoding == PictureDecoding::MANY ? FF_THREAD_FRAME | FF_THREAD_SLICE
                                                         : FF_THREAD_SLICE;
    if (avcodec_open2(dec, codec, nullptr) < 0) return STILL_VIDEO_DECODER_FAILED;
    return STILL_WRITTEN;
}
