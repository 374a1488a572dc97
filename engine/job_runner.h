// The runner: carries out one job request on a worker thread of its own and tells what
// happens through events. The events are called on the worker thread, each once when the
// state it reports changes; a front end that lives on another thread passes them on
// (the window through queued signals, the CLI through its own callback).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/job_request.h"

enum class FileStatus { DONE, FAILED, STOPPED };

// Why a file failed: the stage of the work ("opening the input", "writing the header",
// ...) and FFmpeg's own error text where FFmpeg gave one.
struct FailureReason {
    std::string stage;
    std::string error;
    // "stage: error", or the stage alone.
    std::string text() const { return error.empty() ? stage : stage + ": " + error; }
};

struct FileOutcome {
    int index = 0;
    FileStatus status = FileStatus::FAILED;
    FailureReason reason;  // empty unless status is FAILED
};

struct JobProgress {
    int index = 0;         // the file in work
    int percent = 0;       // of that file (a merge: of the whole output's length)
    double video_s = 0.0;  // seconds written on the output's video stream so far
    double audio_s = 0.0;  // and on its sound stream
};

struct JobResult {
    // One outcome per input, in request order; a file the job never reached is STOPPED
    // (after a stop) or FAILED with the reason that ended the job.
    std::vector<FileOutcome> files;
    std::string output_path;
    bool stopped = false;  // a stop was asked for before the job ended
    // A re-encoding job's profile as it was applied: an encoder that refuses a value gets
    // the nearest it takes (a bit rate, a sample rate), and the source's rate stands in
    // for a frame rate of 0.
    OutputProfile applied;
    bool all_done() const;
};

// Every callback may be left empty.
struct JobEvents {
    std::function<void(int index)> file_started;
    std::function<void(const JobProgress&)> progress;
    std::function<void(const FileOutcome&)> file_finished;
    std::function<void(const JobResult&)> job_finished;
};

struct MediaJob;

class CJobRunner {
public:
    CJobRunner();
    CJobRunner(const CJobRunner&) = delete;
    CJobRunner& operator=(const CJobRunner&) = delete;
    // A job still running is stopped and waited for.
    ~CJobRunner();

    // Starts the job on the worker thread. A previous job of this runner is waited for
    // first. job_finished is always the last event of a started job.
    void start(const JobRequest& request, JobEvents events);

    // Asks the job to stop; it ends within a packet, its output finished and playable.
    // Returns at once; safe to call at any time, from any thread.
    void stop();

    // Blocks until the worker has ended (at once when none runs).
    void wait();

    // A job was started and its worker has not finished it yet (job_finished follows).
    bool running() const;

    // The result of the last job that finished; empty before any.
    JobResult last_result() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    std::jthread worker_;
};
