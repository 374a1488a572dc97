// The background worker that performs one job (a cut or a merge) described by a
// MediaJob. It reports only through the record: file_status, current_file, percent.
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
// writes a packet read from the input. The re-encoding method returns its own
// CFileMethod from make_file_method() when job->reencode is 1; until it exists such a
// file fails (status FILE_FAILED) instead of pretending to work.
#pragma once

#include <memory>
#include <thread>

#include "engine/file_method.h"
#include "engine/media_job.h"

// Thread body. The record must outlive the thread: join the thread before the record
// is reused or deleted (a stop makes the worker end within one packet).
void conversion_worker(MediaJob* job);

// Starts conversion_worker on its own thread. The launcher has written every job field
// before (current_file -1, stop_requested 0, percent 0 ...).
std::thread start_conversion_worker(MediaJob* job);

// What the re-encoding method keeps for a whole job (encoders, sample FIFO, where its
// streams stand); the worker makes one per re-encoding job and drains it before the
// output is finished.
class CReencodeJob;

// The method for the file open in job->input_ctx; none when the job asks for a method
// this build cannot do (re-encoding needs the job's CReencodeJob).
std::unique_ptr<CFileMethod> make_file_method(MediaJob* job, CJobOutput& out,
                                              const CutWindow& window,
                                              CReencodeJob* reencode = nullptr);
