// The worker that performs one job (a cut or a merge) described by a MediaJob, on the
// runner's thread (engine/job_runner.h). It keeps file_status, current_file and percent
// in the record and tells each change through the runner's events.
//
// How a method plugs in: the worker runs the per-file procedure (open the input, make
// the output on the first file, seek a cut, read packets, finish) and hands the
// method-specific parts to a CFileMethod (file_method.h), made per file by
// make_file_method():
//   - output stream setup: setup_video_output / setup_audio_output (first file makes
//     the streams through CJobOutput::add_stream, before the header is written);
//   - the per-packet step: video_packet / audio_packet;
//   - the end of the file's input and the drains: finish_file.
// Time stamps go through CJobOutput (job_output.h): anchor_file() once per file puts
// the file where the output stands, write_packet() writes packets already in the
// output stream's time base (an encoder's output), write_input_packet() rescales and
// writes a packet read from the input. When job->reencode is 1, make_file_method()
// returns the re-encoding method, which feeds the job's CReencodeJob (the transcoders of
// engine/video_transcode.h and engine/audio_transcode.h live for the whole job and are
// drained before the output is finished).
#pragma once

#include <memory>

#include "engine/file_method.h"
#include "engine/job_runner.h"
#include "engine/media_job.h"

// Thread body. The record must outlive the thread: join the thread before the record
// is reused or deleted (a stop makes the worker end within one packet). events (may be
// null) get file started, progress and file finished; result (may be null) gets every
// file's outcome once the output is finished.
void conversion_worker(MediaJob* job, const JobEvents* events = nullptr,
                       JobResult* result = nullptr);

// Fills a fresh record (init_media_job) from a request the way the launchers always
// have: every output slot names the one output, a merge's total length in whole seconds.
void fill_media_job(const JobRequest& request, MediaJob* job);

// What the re-encoding method keeps for a whole job (encoders, sample FIFO, where its
// streams stand); the worker makes one per re-encoding job and drains it before the
// output is finished.
class CReencodeJob;

// The method for the file open in job->input_ctx; none when the job asks for a method
// this build cannot do (re-encoding needs the job's CReencodeJob).
std::unique_ptr<CFileMethod> make_file_method(MediaJob* job, CJobOutput& out,
                                              const CutWindow& window,
                                              CReencodeJob* reencode = nullptr);
