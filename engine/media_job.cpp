/*
 * Gives a job record defined starting values before any other code reads it, and supplies two
 * small helpers for the record's users: empty path slots with room set aside, and the merge's
 * running total in whole seconds held within 32 bits.
 */
#include "engine/media_job.h"

#include <cmath>
#include <limits>

MediaJob* init_media_job(MediaJob* job) {
    job->input_ctx = nullptr;
    job->video_dec_ctx = nullptr;
    job->audio_dec_ctx = nullptr;
    job->audio_decoder = nullptr;
    job->video_decoder = nullptr;
    job->input_packet = nullptr;
    job->output_format = nullptr;
    job->output_ctx = nullptr;
    job->video_enc_ctx = nullptr;
    job->audio_enc_ctx = nullptr;
    job->video_encoder = nullptr;
    job->audio_encoder = nullptr;
    job->video_out_stream = nullptr;
    job->audio_out_stream = nullptr;
    job->decoded_picture = nullptr;
    job->scaled_picture = nullptr;
    job->audio_fifo[0] = job->audio_fifo[1] = nullptr;
    job->video_codec_id = 0;
    job->audio_codec_id = 0;
    job->resampler = nullptr;
    job->scaler = nullptr;
    job->encoder_options = nullptr;
    job->video_stream_index = -1;
    job->audio_stream_index = -1;
    job->input_start_s = 0;
    job->audio_out_pos_s = 0;
    job->video_out_pos_s = 0;
    job->got_picture = 0;
    job->next_video_pts = 0;
    job->encoded_size = 0;
    // The buffer size is preset even though video_outbuf itself stays null here.
    job->video_outbuf_size = VIDEO_OUTBUF_SIZE;
    job->audio_frame_buf = nullptr;
    job->video_outbuf = nullptr;
    job->stop_requested = 0;
    job->merge_mode = 0;
    job->reencode = 0;
    job->probe_path.clear();
    job->input_paths.clear();
    job->output_paths.clear();
    job->still_path.clear();
    // Every slot starts as FILE_PENDING (255), a value apart from FILE_DONE and FILE_FAILED, so a
    // file not yet reached is told apart from one that finished either way.
    for (auto& s : job->file_status) s = FILE_PENDING;
    // All three range tables are zeroed for all MAX_JOB_FILES slots, not only the files a job
    // lists.
    for (int i = 0; i < MAX_JOB_FILES; ++i)
        job->range_start_s[i] = job->range_end_s[i] = job->range_length_s[i] = 0;
    job->merge_total_s = 0;
    job->percent = 0;
    job->range_start_us = 0;
    job->range_end_us = 0;
    job->duration_us = 0;
    job->video_bit_rate = 0;
    job->out_height = 0;
    job->source_height = 0;
    job->out_width = 0;
    job->source_width = 0;
    job->out_frame_rate = 0;
    job->source_frame_rate = 0;
    job->source_rate_den = 0;
    job->source_rate_num = 0;
    job->audio_bit_rate = 0;
    job->audio_sample_rate = 0;
    job->audio_channels = 0;
    // -1 marks that no file index is current yet.
    job->current_file = -1;
    job->listed_file_count = 0;
    job->file_count = 0;
    return job;
}

std::vector<std::string> make_path_slots(int n) {
    // A zero or negative n gives an empty vector rather than a huge size_t conversion.
    std::vector<std::string> slots(n > 0 ? static_cast<size_t>(n) : 0u);
    // The strings stay empty (size 0); the reserve only sets aside PATH_SLOT_BYTES so a typical
    // path fits without growing.
    for (auto& s : slots) s.reserve(PATH_SLOT_BYTES);
    return slots;
}

int32_t add_merge_length(int32_t total_s, int32_t length_ms) {
    // The sum is formed in double so it cannot overflow int32, and trunc drops the fraction toward
    // zero: 10 s plus 2500 ms gives 12.5, then 12; 0 s plus -1500 ms gives -1.5, then -1.
    const double sum = std::trunc(total_s + length_ms / 1000.0);
    // A sum at or past either int32 limit saturates at that limit instead of wrapping.
    if (sum >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}
