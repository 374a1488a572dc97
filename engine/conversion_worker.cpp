#include "engine/conversion_worker.h"

#include <algorithm>
#include <cmath>

#include "engine/audio_transcode.h"
#include "engine/ff_error.h"
#include "engine/input_open.h"
#include "engine/stream_copy.h"
#include "engine/video_transcode.h"

namespace {

enum class FileEnd { DONE, FAILED, STOPPED, END_JOB };

struct FileRun {
    FileEnd end = FileEnd::DONE;
    FailureReason reason;
};

FileRun failed(const char* stage, int error = 0) {
    return {FileEnd::FAILED, {stage, error < 0 ? ff_error_text(error) : std::string()}};
}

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

// Whether a file after the first of the job holds sound (found by opening them in order).
bool later_file_has_sound(const MediaJob* job) {
    for (int i = 1; i < job->file_count; ++i) {
        AVFormatContext* raw = nullptr;
        if (avformat_open_input(&raw, job->input_paths[i].c_str(), nullptr, nullptr) != 0) continue;
        ff::InputPtr in(raw);
        if (avformat_find_stream_info(raw, nullptr) < 0) continue;
        for (unsigned k = 0; k < raw->nb_streams; ++k)
            if (raw->streams[k]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return true;
    }
    return false;
}

// Sends a progress event when the percentage or the file has changed since the last one.
class ProgressReport {
public:
    explicit ProgressReport(const JobEvents* events) : events_(events) {}
    void update(const MediaJob* job, int index) {
        if (!events_ || !events_->progress) return;
        const int percent = job->percent;
        if (percent == last_percent_ && index == last_index_) return;
        last_percent_ = percent;
        last_index_ = index;
        events_->progress({index, percent, job->video_out_pos_s, job->audio_out_pos_s});
    }

private:
    const JobEvents* events_;
    int last_percent_ = -1;
    int last_index_ = -1;
};

FileRun run_file(MediaJob* job, CJobOutput& out, int i, CReencodeJob* reencode,
                 ProgressReport& report) {
    reset_per_file(job);
    FileScope scope{job, {}, {}};

    if (open_input_and_decoders(job, job->input_paths[i].c_str(), scope.in) != PROBE_OK)
        return failed("opening the input", scope.in.error);
    read_time_facts(job);
    const bool has_video = job->video_stream_index >= 0;
    const bool has_audio = job->audio_stream_index >= 0;
    if (has_video) read_video_rate_facts(job);

    scope.picture.reset(av_frame_alloc());
    job->decoded_picture = scope.picture.get();
    if (!scope.picture) return failed("reading the input", AVERROR(ENOMEM));

    job->output_format = av_guess_format(nullptr, job->output_paths[i].c_str(), nullptr);
    if (!job->output_format) return failed("choosing the output container by its name");

    const bool first = i == 0;
    if (first) {
        if (!out.create(job, job->output_paths[0].c_str()))
            return failed("making the output", out.last_error());
        // The output's streams follow the first file; without a picture there is no job.
        if (!has_video) return {FileEnd::END_JOB, {"the first file has no video", {}}};
    } else if (!out.header_written()) {
        // The first file never got the output started: nothing may go into it.
        return failed("the output was never started");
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

    std::unique_ptr<CFileMethod> method = make_file_method(job, out, window, reencode);
    if (!method) return failed("choosing the method");
    if (has_video && !method->setup_video_output(first))
        return failed("setting up the video output", method->error());
    // A re-encoded merge whose first file is silent still gets its sound track when a later
    // file brings sound: silence stands in until then.
    const bool sound_track =
        has_audio || (first && job->reencode && job->merge_mode && later_file_has_sound(job));
    if (sound_track && !method->setup_audio_output(first))
        return failed("setting up the sound output", method->error());
    if (first && !out.open_and_write_header())
        return failed("writing the output's header", out.last_error());

    if (window.is_cut) seek_to_cut_start(job, job->range_start_s[i]);
    if (!method->prepare()) return failed("preparing the file", method->error());
    out.next_file();

    int error = 0;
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
        report.update(job, i);
        int rc = 0;
        if (pkt->stream_index == job->video_stream_index)
            rc = method->video_packet(pkt);
        else if (pkt->stream_index == job->audio_stream_index)
            rc = method->audio_packet(pkt);
        av_packet_unref(pkt);
        if (rc < 0) {
            error = rc;
            break;
        }
        if (method->file_done()) break;
    }
    if (error < 0) return failed("writing the output", error);
    if (!stopped) error = method->finish_file();
    update_positions(job, out);
    if (job->merge_mode) job->range_length_s[i] = job->merge_total_s;
    update_percent(job, i);
    report.update(job, i);

    if (stopped) return {FileEnd::STOPPED, {}};
    if (error < 0) return failed("finishing the file", error);
    // Done means the output holds the file's pictures: a range that gave none (a start
    // past the end, a file whose pictures cannot be read) is a failure, not "done".
    if (has_video && method->pictures_written() == 0)
        return failed("the range holds no picture that could be written");
    return {};
}

}  // namespace

// ---- Re-encoding method: the transcoders run for the whole job, each file feeds them.

class CReencodeJob {
public:
    CReencodeJob(MediaJob* job, CJobOutput& out) : job_(job), out_(out) {}

    // Packets come from the transcoders in the output stream's time base, on the output
    // time line. An encoder's start-up packets lie before 0 (AAC's priming): they go to
    // the muxer as they are, so the container's edit list or shift keeps sound and
    // picture together; the output's clock counts from 0.
    int write(OutKind kind, AVPacket* pkt) {
        if (pkt->dts != AV_NOPTS_VALUE && pkt->dts < 0 && job_->output_ctx)
            return av_interleaved_write_frame(job_->output_ctx, pkt);
        return out_.write_packet(kind, pkt, 1);
    }

    // Drains what the FIFO and the encoders still hold; the sound is filled up with
    // silence to where the picture ends. Only into an output whose header exists.
    void finish() {
        if (finished_) return;
        finished_ = true;
        if (!out_.header_written()) return;
        if (audio_open) audio.finish(audio_sink, video_open ? video.end_us() : 0);
        if (video_open) video.finish(video_sink);
    }

    CVideoTranscoder video;
    CAudioTranscoder audio;
    bool video_open = false;
    bool audio_open = false;
    const PacketSink video_sink = [this](AVPacket* p) { return write(OutKind::VIDEO, p); };
    const PacketSink audio_sink = [this](AVPacket* p) { return write(OutKind::AUDIO, p); };

private:
    MediaJob* job_;
    CJobOutput& out_;
    bool finished_ = false;
};

namespace {

class CReencodeFile final : public CFileMethod {
public:
    CReencodeFile(MediaJob* job, CJobOutput& out, const CutWindow& window, CReencodeJob& rj)
        : job_(job), out_(out), win_(window), rj_(rj) {}
    ~CReencodeFile() override {
        if (video_active_) rj_.video.abandon_file();
        if (audio_active_) rj_.audio.abandon_file();
    }

    bool setup_video_output(bool first_file) override {
        AVStream* os =
            first_file ? out_.add_stream(job_, OutKind::VIDEO) : out_.stream(OutKind::VIDEO);
        if (!os) return false;
        if (first_file) {
            const AVStream* is = job_->input_ctx->streams[job_->video_stream_index];
            error_ = rj_.video.open(*job_, is, job_->video_dec_ctx, job_->output_ctx, os);
            rj_.video_open = error_ >= 0;
        }
        return rj_.video_open;
    }

    bool setup_audio_output(bool first_file) override {
        AVStream* os =
            first_file ? out_.add_stream(job_, OutKind::AUDIO) : out_.stream(OutKind::AUDIO);
        if (!os) return false;
        if (first_file) {
            error_ = rj_.audio.open(*job_, job_->output_ctx, os);
            rj_.audio_open = error_ >= 0;
        }
        return rj_.audio_open;
    }

    bool prepare() override {
        TranscodeWindow w;
        w.origin_us = std::llround((win_.is_cut ? win_.start_s : job_->input_start_s) * 1e6);
        w.length_us = win_.is_cut ? std::llround((win_.end_s - win_.start_s) * 1e6) : -1;
        // A file starts where the output stands on whichever stream reaches furthest.
        w.timeline_offset_us = std::max(rj_.video_open ? rj_.video.end_us() : 0,
                                        rj_.audio_open ? rj_.audio.end_us() : 0);
        const AVFormatContext* in = job_->input_ctx;
        pictures_before_ = rj_.video_open ? rj_.video.pictures_encoded() : 0;
        if (job_->video_stream_index >= 0 && rj_.video_open) {
            rj_.video.begin_file(in->streams[job_->video_stream_index], job_->video_dec_ctx, w);
            video_active_ = true;
        }
        // A sound the decoder cannot open adds nothing; the next file fills its place.
        if (job_->audio_stream_index >= 0 && rj_.audio_open && job_->audio_dec_ctx &&
            avcodec_is_open(job_->audio_dec_ctx)) {
            audio_active_ = true;
            error_ =
                rj_.audio.begin_file(in->streams[job_->audio_stream_index], job_->audio_dec_ctx, w);
            if (error_ < 0) return false;
        }
        return true;
    }

    int video_packet(AVPacket* pkt) override {
        return video_active_ ? rj_.video.push_packet(pkt, rj_.video_sink) : 0;
    }
    int audio_packet(AVPacket* pkt) override {
        return audio_active_ ? rj_.audio.push_packet(pkt, rj_.audio_sink) : 0;
    }

    int error() const override { return error_ < 0 ? error_ : 0; }

    int64_t pictures_written() const override {
        return rj_.video_open ? rj_.video.pictures_encoded() - pictures_before_ : 0;
    }

    bool file_done() const override {
        return (!video_active_ || rj_.video.done()) && (!audio_active_ || rj_.audio.done()) &&
               (video_active_ || audio_active_);
    }

    // Sound first, then the picture, as the drains have always been ordered.
    int finish_file() override {
        int rc = audio_active_ ? rj_.audio.end_file(rj_.audio_sink) : 0;
        audio_active_ = false;
        const int vrc = video_active_ ? rj_.video.end_file(rj_.video_sink) : 0;
        video_active_ = false;
        return rc < 0 ? rc : vrc;
    }

private:
    MediaJob* job_;
    CJobOutput& out_;
    CutWindow win_;
    CReencodeJob& rj_;
    bool video_active_ = false;
    bool audio_active_ = false;
    int error_ = 0;
    int64_t pictures_before_ = 0;
};

}  // namespace

std::unique_ptr<CFileMethod> make_file_method(MediaJob* job, CJobOutput& out,
                                              const CutWindow& window, CReencodeJob* reencode) {
    if (job->reencode) {
        if (!reencode) return nullptr;
        return std::make_unique<CReencodeFile>(job, out, window, *reencode);
    }
    return make_stream_copy(job, out, window);
}

void conversion_worker(MediaJob* job, const JobEvents* events, JobResult* result) {
    const int n = std::min(job->file_count, MAX_JOB_FILES);
    for (int i = 0; i < n; ++i) job->file_status[i] = FILE_PENDING;
    job->percent = 0;
    job->current_file = 0;
    job->next_video_pts = 0;
    job->decoded_picture = nullptr;
    job->output_ctx = nullptr;
    job->video_out_stream = nullptr;
    job->audio_out_stream = nullptr;
    std::vector<FileOutcome> outcomes(n > 0 ? static_cast<size_t>(n) : 0u);
    for (int i = 0; i < n; ++i) outcomes[i] = {i, FileStatus::STOPPED, {}};
    auto hand_over = [&] {
        if (result) result->files = std::move(outcomes);
    };
    if (n <= 0) {
        job->current_file = 0;
        hand_over();
        return;
    }

    ff::PacketPtr packet(av_packet_alloc());
    job->input_packet = packet.get();
    CJobOutput out;
    std::unique_ptr<CReencodeJob> reencode;
    if (job->reencode) reencode = std::make_unique<CReencodeJob>(job, out);
    ProgressReport report(events);
    // Encoders hold pictures and sound until they are drained: that comes first, and the
    // last file's progress then counts what the drain wrote.
    auto finish_output = [&](int last_file) -> int {
        if (reencode) {
            reencode->finish();
            if (last_file >= 0) {
                update_positions(job, out);
                update_percent(job, last_file);
                report.update(job, last_file);
            }
        }
        return out.finish(job);
    };
    // Why the files after a failed start cannot be done.
    FailureReason job_ended;
    int i = 0;
    for (; i < n; ++i) {
        if (job->stop_requested) break;
        if (!packet) {
            job_ended = {"reading the input", ff_error_text(AVERROR(ENOMEM))};
            break;
        }
        if (events && events->file_started) events->file_started(i);
        FileRun run = run_file(job, out, i, reencode.get(), report);
        // The output is finished before the last file is reported, so whoever sees the
        // job end finds a complete file.
        if (i == n - 1 || run.end == FileEnd::END_JOB) {
            const int finished = finish_output(i);
            // A trailer that could not be written spoils the file that was to end the output.
            if (finished < 0 && run.end == FileEnd::DONE)
                run = failed("writing the output's trailer", finished);
        }
        FileOutcome& outcome = outcomes[i];
        if (run.end == FileEnd::FAILED || run.end == FileEnd::END_JOB) {
            job->file_status[i] = FILE_FAILED;
            outcome.status = FileStatus::FAILED;
            outcome.reason = run.reason;
        } else if (run.end == FileEnd::DONE && !job->stop_requested &&
                   job->file_status[i] != FILE_FAILED) {
            job->file_status[i] = FILE_DONE;
            outcome.status = FileStatus::DONE;
        }
        job->current_file = i + 1;
        if (events && events->file_finished) events->file_finished(outcome);
        if (run.end == FileEnd::END_JOB) {
            job_ended = run.reason;
            ++i;
            break;
        }
    }
    // Files the job never reached: stopped, or failed for what ended the job.
    if (!job_ended.stage.empty()) {
        for (; i < n; ++i) outcomes[i] = {i, FileStatus::FAILED, job_ended};
    }
    // A stop before the last file or a job that could not go on still leaves a playable
    // output.
    finish_output(-1);
    // Only now is every file's status known: the output takes its name or goes.
    const std::string used = out.settle(job);
    if (result) result->output_path = used;
    job->input_packet = nullptr;
    job->current_file = n;
    hand_over();
}

void fill_media_job(const JobRequest& request, MediaJob* job) {
    const int n = static_cast<int>(std::min<size_t>(request.inputs.size(), MAX_JOB_FILES));
    job->file_count = n;
    job->listed_file_count = request.merge ? n : 0;
    job->input_paths = make_path_slots(n);
    job->output_paths = make_path_slots(n);
    job->merge_total_s = 0;
    for (int i = 0; i < n; ++i) {
        const JobInput& in = request.inputs[i];
        job->input_paths[i] = in.path;
        job->output_paths[i] = request.output_path;
        job->range_start_s[i] = in.start_s;
        job->range_end_s[i] = in.end_s;
        job->range_length_s[i] = in.end_s - in.start_s;
        // The running total is kept in whole seconds, each file's length in milliseconds.
        job->merge_total_s =
            add_merge_length(job->merge_total_s,
                             static_cast<int32_t>(std::llround((in.end_s - in.start_s) * 1000.0)));
    }
    job->merge_mode = request.merge ? 1 : 0;
    job->reencode = request.method == JobMethod::REENCODE ? 1 : 0;
    const OutputProfile& p = request.profile;
    job->video_codec_id = p.video_codec_id;
    job->video_bit_rate = p.video_bit_rate;
    job->out_width = p.width;
    job->out_height = p.height;
    job->out_frame_rate = p.frame_rate;
    job->audio_codec_id = p.audio_codec_id;
    job->audio_bit_rate = p.audio_bit_rate;
    job->audio_sample_rate = p.sample_rate;
    job->audio_channels = p.channels;
    job->current_file = -1;
    job->stop_requested = 0;
    job->percent = 0;
}
