#include "engine/conversion_worker.h"

#include <algorithm>

#include "engine/input_open.h"
#include "engine/stream_copy.h"

namespace {

enum class FileOutcome { DONE, FAILED, STOPPED, END_JOB };

void reset_per_file(MediaJob* job) {
    job->scaler = nullptr;
    job->resampler = nullptr;
    job->audio_dec_ctx = nullptr;
    job->video_dec_ctx = nullptr;
    job->audio_fifo[0] = job->audio_fifo[1] = nullptr;
    job->audio_frame_buf = nullptr;
    job->video_encoder = nullptr;
    job->audio_encoder = nullptr;
    job->video_stream_index = -1;
    job->audio_stream_index = -1;
    job->input_start_s = 0;
    job->audio_out_pos_s = 0;
    job->video_out_pos_s = 0;
    job->video_outbuf_size = VIDEO_OUTBUF_SIZE;
    job->video_outbuf = nullptr;
}

void update_positions(MediaJob* job, const CJobOutput& out) {
    job->video_out_pos_s = out.position_s(OutKind::VIDEO);
    job->audio_out_pos_s = out.position_s(OutKind::AUDIO);
}

void update_percent(MediaJob* job, int i) {
    const double divisor = job->range_length_s[i];
    // Nothing to measure against (an empty cut, a merge of unknown length): stay at 0.
    if (!(divisor > 0)) {
        job->percent = 0;
        return;
    }
    const double p = std::max(job->audio_out_pos_s, job->video_out_pos_s) * 100.0 / divisor;
    job->percent = p >= 100.0 ? 100 : static_cast<int32_t>(p);
}

// Whatever a file opened is released when this goes out of scope, on every path.
struct FileScope {
    MediaJob* job;
    OpenedInput in;
    ff::FramePtr picture;
    ~FileScope() {
        close_opened_input(job, in);
        job->decoded_picture = nullptr;
        job->output_format = nullptr;
    }
};

FileOutcome run_file(MediaJob* job, CJobOutput& out, int i) {
    reset_per_file(job);
    FileScope scope{job, {}, {}};

    if (open_input_and_decoders(job, job->input_paths[i].c_str(), scope.in) != PROBE_OK)
        return FileOutcome::FAILED;
    read_time_facts(job);
    const bool has_video = job->video_stream_index >= 0;
    const bool has_audio = job->audio_stream_index >= 0;
    if (has_video) read_video_rate_facts(job);

    scope.picture.reset(av_frame_alloc());
    job->decoded_picture = scope.picture.get();
    if (!scope.picture) return FileOutcome::FAILED;

    job->output_format = av_guess_format(nullptr, job->output_paths[i].c_str(), nullptr);
    if (!job->output_format) return FileOutcome::FAILED;

    const bool first = i == 0;
    if (first) {
        if (!out.create(job, job->output_paths[0].c_str())) return FileOutcome::FAILED;
        // The output's streams follow the first file; without a picture there is no job.
        if (!has_video) return FileOutcome::END_JOB;
    } else if (!out.header_written()) {
        // The first file never got the output started: nothing may go into it.
        return FileOutcome::FAILED;
    }

    const AVFormatContext* in = job->input_ctx;
    job->input_start_s = in->start_time != AV_NOPTS_VALUE ? in->start_time / 1000000.0 : 0.0;

    CutWindow window;
    if (!job->merge_mode) {
        window.is_cut = true;
        window.has_start = job->range_start_s[i] > 0;
        window.start_s = job->range_start_s[i] + job->input_start_s;
        window.end_s = window.start_s + job->range_length_s[i];
    }

    std::unique_ptr<CFileMethod> method = make_file_method(job, out, window);
    if (!method) return FileOutcome::FAILED;
    if (has_video && !method->setup_video_output(first)) return FileOutcome::FAILED;
    if (has_audio && !method->setup_audio_output(first)) return FileOutcome::FAILED;
    if (first && !out.open_and_write_header()) return FileOutcome::FAILED;

    if (window.is_cut) seek_to_cut_start(job, job->range_start_s[i]);
    if (!method->prepare()) return FileOutcome::FAILED;
    out.next_file();

    bool failed = false;
    bool stopped = false;
    // An empty or negative cut is a header and a trailer with nothing between.
    const bool read_packets = !window.is_cut || job->range_length_s[i] > 0;
    AVPacket* pkt = job->input_packet;
    while (read_packets) {
        if (job->stop_requested) {
            stopped = true;
            break;
        }
        if (av_read_frame(job->input_ctx, pkt) < 0) break;
        update_positions(job, out);
        if (job->merge_mode) job->range_length_s[i] = job->merge_total_s;
        update_percent(job, i);
        int rc = 0;
        if (pkt->stream_index == job->video_stream_index)
            rc = method->video_packet(pkt);
        else if (pkt->stream_index == job->audio_stream_index)
            rc = method->audio_packet(pkt);
        av_packet_unref(pkt);
        if (rc < 0) {
            failed = true;
            break;
        }
        if (method->file_done()) break;
    }
    if (!stopped && !failed && method->finish_file() < 0) failed = true;
    update_positions(job, out);
    if (job->merge_mode) job->range_length_s[i] = job->merge_total_s;
    update_percent(job, i);

    if (stopped) return FileOutcome::STOPPED;
    return failed ? FileOutcome::FAILED : FileOutcome::DONE;
}

}  // namespace

std::unique_ptr<CFileMethod> make_file_method(MediaJob* job, CJobOutput& out,
                                              const CutWindow& window) {
    if (job->reencode) return nullptr;
    return make_stream_copy(job, out, window);
}

void conversion_worker(MediaJob* job) {
    const int n = std::min(job->file_count, MAX_JOB_FILES);
    for (int i = 0; i < n; ++i) job->file_status[i] = FILE_PENDING;
    job->percent = 0;
    job->current_file = 0;
    job->next_video_pts = 0;
    job->decoded_picture = nullptr;
    job->output_ctx = nullptr;
    job->video_out_stream = nullptr;
    job->audio_out_stream = nullptr;
    if (n <= 0) return;

    ff::PacketPtr packet(av_packet_alloc());
    job->input_packet = packet.get();
    CJobOutput out;
    for (int i = 0; i < n; ++i) {
        if (job->stop_requested || !packet) break;
        const FileOutcome outcome = run_file(job, out, i);
        // The output is finished before the last file is reported, so whoever sees the
        // job end finds a complete file.
        if (i == n - 1 || outcome == FileOutcome::END_JOB) out.finish(job);
        if (outcome == FileOutcome::FAILED || outcome == FileOutcome::END_JOB)
            job->file_status[i] = FILE_FAILED;
        else if (outcome == FileOutcome::DONE && !job->stop_requested &&
                 job->file_status[i] != FILE_FAILED)
            job->file_status[i] = FILE_DONE;
        if (outcome == FileOutcome::END_JOB) break;
        job->current_file = i + 1;
    }
    // A stop before the last file or a job that could not go on still leaves a playable
    // output and an end the interface can see.
    out.finish(job);
    job->input_packet = nullptr;
    job->current_file = n;
}

std::thread start_conversion_worker(MediaJob* job) {
    return std::thread(conversion_worker, job);
}
