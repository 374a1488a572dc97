/*
 * Drives the video and audio transcoders as the conversion worker would, turning a list of inputs
 * into one output file. A MediaJob is filled from a request built from the HarnessChoice. The
 * first input creates the output streams, opens the encoders and writes the header; every input is
 * then opened, sought to its window, and its packets are pushed through the transcoders, which
 * write through one shared sink. After the last input the transcoders are finished, the trailer is
 * written, and encoder facts are copied into the result. The first failure stops the run and is
 * recorded with the step where it happened.
 */
#include "tests/engine/transcode_harness.h"

#include <algorithm>
#include <memory>

#include "engine/audio_transcode.h"
#include "engine/conversion_worker.h"
#include "engine/input_open.h"
#include "engine/video_transcode.h"

namespace {

// AV_TIME_BASE counts microseconds; the cast truncates, so 2.5 s gives 2500000.
int64_t to_us(double s) {
    return static_cast<int64_t>(s * AV_TIME_BASE);
}

}  // namespace

HarnessResult run_transcode(const std::vector<HarnessInput>& inputs, const std::string& out_path,
                            const HarnessChoice& choice) {
    set_ffmpeg_log_verbose(false);
    HarnessResult result;
    // Only the first error is kept. A non-negative code becomes AVERROR_UNKNOWN, so any failure
    // leaves error nonzero, and the lambda returns the result so callers can return it directly.
    auto fail = [&](int err, const char* where) {
        if (result.error == 0) {
            result.error = err < 0 ? err : AVERROR_UNKNOWN;
            result.where = where;
        }
        return result;
    };
    auto job = std::make_unique<MediaJob>();
    init_media_job(job.get());
    // The record as the runner fills it from a request (the inputs are the harness's).
    JobRequest request;
    // More than one input makes the request a merge.
    request.merge = inputs.size() > 1;
    request.method = JobMethod::REENCODE;
    request.profile = {choice.video_codec,    choice.video_bit_rate, choice.width,
                       choice.height,         choice.frame_rate,     choice.audio_codec,
                       choice.audio_bit_rate, choice.sample_rate,    choice.channels};
    fill_media_job(request, job.get());

    AVFormatContext* raw_out = nullptr;
    // With no format given, the output format is guessed from the extension of out_path.
    if (avformat_alloc_output_context2(&raw_out, nullptr, nullptr, out_path.c_str()) < 0)
        return fail(-1, "output");
    ff::OutputPtr out(raw_out);
    CVideoTranscoder video;
    CAudioTranscoder audio;
    AVStream* vst = nullptr;
    AVStream* ast = nullptr;
    bool header = false;
    ff::PacketPtr packet(av_packet_alloc());
    // Both transcoders write through this one sink, which interleaves their packets by time.
    auto sink = [&](AVPacket* p) { return av_interleaved_write_frame(out.get(), p); };

    for (size_t i = 0; i < inputs.size(); ++i) {
        const HarnessInput& file = inputs[i];
        OpenedInput in;
        int ret = open_input_and_decoders(job.get(), file.path.c_str(), in);
        if (ret != PROBE_OK) return fail(ret, "open input");
        read_video_rate_facts(job.get());
        AVFormatContext* ic = in.format.get();
        const AVStream* in_v =
            job->video_stream_index >= 0 ? ic->streams[job->video_stream_index] : nullptr;
        const AVStream* in_a =
            job->audio_stream_index >= 0 ? ic->streams[job->audio_stream_index] : nullptr;
        // Streams and encoders come from the first file alone. Later files feed into them, and if
        // the first file has no sound there is no audio stream, so later sound is never used.
        if (i == 0) {
            if (!in_v) return fail(-1, "no video");
            vst = avformat_new_stream(out.get(), nullptr);
            ret = video.open(*job, in_v, in.video_dec.get(), out.get(), vst);
            if (ret < 0) return fail(ret, "video open");
            if (in_a) {
                ast = avformat_new_stream(out.get(), nullptr);
                ret = audio.open(*job, out.get(), ast);
                if (ret < 0) return fail(ret, "audio open");
            }
            // Both streams are created before the header is written, because the header fixes the
            // output's stream list.
            ret = avio_open(&out->pb, out_path.c_str(), AVIO_FLAG_WRITE);
            if (ret < 0) return fail(ret, "avio_open");
            ret = avformat_write_header(out.get(), nullptr);
            if (ret < 0) return fail(ret, "header");
            header = true;
            result.job_frame_rate = job->out_frame_rate;
            result.video_tb_num = video.time_base().num;
            result.video_tb_den = video.time_base().den;
        }
        const double input_start_s =
            ic->start_time != AV_NOPTS_VALUE ? static_cast<double>(ic->start_time) / 1e6 : 0.0;
        TranscodeWindow window;
        window.origin_us = to_us(file.start_s + input_start_s);
        window.length_us = file.length_s >= 0 ? to_us(file.length_s) : -1;
        // Each file begins after whichever stream has run further: video ending at 1.0 s and sound
        // at 3.0 s place the next file at 3.0 s.
        window.timeline_offset_us = std::max(video.end_us(), ast ? audio.end_us() : 0);
        result.file_start_s.push_back(static_cast<double>(window.timeline_offset_us) / 1e6);
        // A backward seek lands at or before the origin, and the whole file is read when the start
        // is 0.
        if (file.start_s > 0) av_seek_frame(ic, -1, window.origin_us, AVSEEK_FLAG_BACKWARD);

        const bool use_v = in_v != nullptr;
        // Sound is used only when the output has an audio stream and this file's audio decoder
        // actually opened.
        const bool use_a = in_a && ast && in.audio_dec && avcodec_is_open(in.audio_dec.get());
        if (use_v) video.begin_file(in_v, in.video_dec.get(), window);
        if (use_a) {
            ret = audio.begin_file(in_a, in.audio_dec.get(), window);
            if (ret < 0) return fail(ret, "audio begin");
        }
        while (av_read_frame(ic, packet.get()) >= 0) {
            ret = 0;
            if (use_v && packet->stream_index == job->video_stream_index)
                ret = video.push_packet(packet.get(), sink);
            else if (use_a && packet->stream_index == job->audio_stream_index)
                ret = audio.push_packet(packet.get(), sink);
            av_packet_unref(packet.get());
            if (ret < 0) return fail(ret, "push");
            // Reading stops once every transcoder in use reports done, without going on to the end
            // of the file.
            if ((!use_v || video.done()) && (!use_a || audio.done())) break;
        }
        // The flag is carried across files, so it records whether any file was resampled.
        result.resampled = result.resampled || audio.resampling();
        if (use_a && (ret = audio.end_file(sink)) < 0) return fail(ret, "audio end");
        if (use_v && (ret = video.end_file(sink)) < 0) return fail(ret, "video end");
        close_opened_input(job.get(), in);
    }
    int ret = 0;
    // The audio transcoder finishes with the video's end time passed to it, and only when an audio
    // stream exists.
    if (ast && (ret = audio.finish(sink, video.end_us())) < 0) return fail(ret, "audio finish");
    if ((ret = video.finish(sink)) < 0) return fail(ret, "video finish");
    if (header && (ret = av_write_trailer(out.get())) < 0) return fail(ret, "trailer");
    result.video_encoder_bit_rate = video.encoder()->bit_rate;
    // Audio encoder facts are read only when an audio encoder exists.
    if (audio.encoder()) {
        result.audio_encoder_bit_rate = audio.encoder()->bit_rate;
        result.audio_sample_format = audio.encoder()->sample_fmt;
    }
    result.audio_frame_size = audio.frame_size();
    result.last_frame_samples = audio.last_frame_samples();
    return result;
}
