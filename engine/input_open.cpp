/*
 * Opens a media file and its decoders into an OpenedInput whose holders own what the record's raw
 * pointers show, and reads probe facts from it. probe_input resets the record, opens through
 * open_input_and_decoders, copies picture, rate, codec, bit-rate and time facts (zeros where a
 * stream is missing), then closes the input so only the facts remain. read_video_rate_facts and
 * read_time_facts need the input still open.
 */
#include "engine/input_open.h"

#include <limits>

#include "engine/stream_choice.h"

namespace {

// Bit rates are 64-bit in FFmpeg; values outside the int32 range take the nearest limit instead of
// wrapping.
int32_t clamp_to_int32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Null when the context cannot be made or cannot take the stream's parameters; pkt_timebase tells
// the decoder the unit of the packets' time stamps.
ff::CodecCtxPtr context_for(const AVStream* st, const AVCodec* dec) {
    ff::CodecCtxPtr ctx(avcodec_alloc_context3(dec));
    if (ctx && avcodec_parameters_to_context(ctx.get(), st->codecpar) < 0) ctx.reset();
    if (ctx) ctx->pkt_timebase = st->time_base;
    return ctx;
}

}  // namespace

int32_t open_input_and_decoders(MediaJob* job, const char* path, OpenedInput& in) {
    // Releases whatever an earlier call left in `in` before reusing it.
    close_opened_input(job, in);

    AVFormatContext* raw = avformat_alloc_context();
    in.error = 0;
    if (!raw) {
        in.error = AVERROR(ENOMEM);
        return PROBE_OPEN_FAILED;
    }
    // On failure avformat_open_input frees the context itself.
    in.error = avformat_open_input(&raw, path, nullptr, nullptr);
    // Here `raw` is already freed and `in.format` is still empty, so nothing is closed twice.
    if (in.error != 0) return PROBE_OPEN_FAILED;
    in.format.reset(raw);
    // Set before stream info is read, so a failure there still leaves the record pointing at what
    // `in` holds.
    job->input_ctx = raw;

    in.error = avformat_find_stream_info(raw, nullptr);
    if (in.error < 0) return PROBE_NO_STREAM_INFO;
    in.error = 0;

    // Later streams overwrite earlier ones, so the last picture stream and the last audio stream
    // are chosen.
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        const AVMediaType type = raw->streams[i]->codecpar->codec_type;
        if (is_picture_stream(raw->streams[i])) job->video_stream_index = static_cast<int32_t>(i);
        if (type == AVMEDIA_TYPE_AUDIO) job->audio_stream_index = static_cast<int32_t>(i);
    }

    if (job->video_stream_index >= 0) {
        const AVStream* st = raw->streams[job->video_stream_index];
        job->video_decoder = avcodec_find_decoder(st->codecpar->codec_id);
        if (!job->video_decoder) {
            in.error = AVERROR_DECODER_NOT_FOUND;
            return PROBE_NO_VIDEO_DECODER;
        }
        in.video_dec = context_for(st, job->video_decoder);
        // Stored even when null, keeping the record in step with `in` on the failure just below.
        job->video_dec_ctx = in.video_dec.get();
        if (!in.video_dec) {
            in.error = AVERROR(ENOMEM);
            return PROBE_VIDEO_DECODER_FAILED;
        }
        in.error = avcodec_open2(in.video_dec.get(), job->video_decoder, nullptr);
        if (in.error < 0) return PROBE_VIDEO_DECODER_FAILED;
        in.error = 0;
    }

    if (job->audio_stream_index >= 0) {
        const AVStream* st = raw->streams[job->audio_stream_index];
        job->audio_decoder = avcodec_find_decoder(st->codecpar->codec_id);
        // The audio facts come from the context even when no decoder exists or opens.
        in.audio_dec = context_for(st, job->audio_decoder);
        job->audio_dec_ctx = in.audio_dec.get();
        // The result of opening is ignored: a failure leaves an unopened context whose parameters
        // probe_input still reads.
        if (in.audio_dec && job->audio_decoder)
            (void)avcodec_open2(in.audio_dec.get(), job->audio_decoder, nullptr);
    }
    return PROBE_OK;
}

void read_video_rate_facts(MediaJob* job) {
    AVStream* st = job->input_ctx->streams[job->video_stream_index];
    job->source_height = st->codecpar->height;
    job->source_width = st->codecpar->width;
    AVRational& rate = st->r_frame_rate;
    if (rate.den != 0) {
        // Integer division happens before the conversion: 30000/1001 gives 29.0, not 29.97.
        job->source_frame_rate = static_cast<double>(rate.num / rate.den);
        if (job->source_frame_rate > 1000.0) {
            // Only the denominator changes: a rate read as 30000/1 becomes 30000/1001 in the
            // stream itself and gives 29.0.
            rate.den = 1001;
            job->source_frame_rate = static_cast<double>(rate.num / 1001);
        }
    } else {
        // No usable rate: 0 says "unknown" to every reader instead of a stale value.
        job->source_frame_rate = 0.0;
    }
    // With a zero denominator the rate's numerator and denominator are copied unchanged.
    job->source_rate_den = rate.den;
    job->source_rate_num = rate.num;
}

void read_time_facts(MediaJob* job) {
    // In AV_TIME_BASE units, copied as the container gives it; the previewed range ends at the
    // same value.
    job->duration_us = job->input_ctx->duration;
    job->range_start_us = 0;
    job->range_end_us = job->duration_us;
}

void close_opened_input(MediaJob* job, OpenedInput& in) {
    // The decoder contexts go before the format context whose streams they were made from.
    in.video_dec.reset();
    in.audio_dec.reset();
    in.format.reset();
    job->video_dec_ctx = nullptr;
    job->audio_dec_ctx = nullptr;
    job->input_ctx = nullptr;
}

int32_t probe_input(MediaJob* job) {
    // The open loop only sets indices of streams it finds, so both start at -1, meaning none.
    job->video_stream_index = -1;
    job->audio_stream_index = -1;
    job->video_dec_ctx = nullptr;
    job->audio_dec_ctx = nullptr;

    OpenedInput in;
    const int32_t result = open_input_and_decoders(job, job->probe_path.c_str(), in);
    if (result != PROBE_OK) {
        close_opened_input(job, in);
        return result;
    }

    // Zeros for a missing stream keep facts from an earlier probe of the same record from lasting.
    if (job->video_dec_ctx) {
        read_video_rate_facts(job);
        job->video_codec_id = job->video_dec_ctx->codec_id;
        job->video_bit_rate = clamp_to_int32(job->video_dec_ctx->bit_rate);
    } else {
        job->source_height = 0;
        job->source_width = 0;
        job->video_codec_id = 0;
        job->video_bit_rate = 0;
    }

    if (const AVCodecContext* a = job->audio_dec_ctx) {
        job->audio_codec_id = a->codec_id;
        job->audio_channels = a->ch_layout.nb_channels;
        job->audio_sample_rate = a->sample_rate;
        job->audio_bit_rate = clamp_to_int32(a->bit_rate);
    } else {
        job->audio_codec_id = 0;
        job->audio_channels = 0;
        job->audio_sample_rate = 0;
        job->audio_bit_rate = 0;
    }

    read_time_facts(job);
    // The probe keeps only facts; the record's pointers are cleared together with the input.
    close_opened_input(job, in);
    return PROBE_OK;
}
