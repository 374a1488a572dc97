// The one place where a front end's ask becomes a job request. The window, the CLI and
// the tests all build their jobs here, so what one of them refuses every one refuses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/job_request.h"
#include "engine/media_probe.h"
#include "engine/merge_check.h"
#include "jobs/output_profiles.h"

enum class RequestRefusal {
    NONE,
    NO_INPUT,             // a cut without a source
    TOO_FEW_FILES,        // a merge of fewer than two files
    TOO_MANY_FILES,       // a merge of more than MAX_REQUEST_FILES
    UNREADABLE,           // `path` cannot be read as media or tells no duration
    NO_VIDEO,             // `path` has no video stream
    EMPTY_RANGE,          // the end is at or before the start
    START_PAST_END,       // the start is at or past the end of the file
    FOLDER_MISSING,       // `path` is not a folder
    FOLDER_NOT_WRITABLE,  // no new file can be made in the folder `path`
    PROFILE_VALUE,        // `field` holds a value its list does not offer
    MERGE_INCOMPATIBLE,   // a direct merge of files that do not agree (`merge` says how)
};

constexpr int MAX_REQUEST_FILES = 999;

// The lists of an output profile, for naming which one a refused value belongs to.
enum class ProfileField { PRESET, VIDEO_RATE, SIZE, FRAME_RATE, AUDIO_RATE, SAMPLE_RATE, CHANNELS };

// Why a request was not built. Only the fields that belong to the refusal are filled.
struct RequestCheck {
    RequestRefusal refusal = RequestRefusal::NONE;
    std::string path;  // the file or folder concerned
    int32_t probe_result = PROBE_OK;
    int64_t start_ms = 0;  // EMPTY_RANGE, START_PAST_END
    int64_t end_ms = 0;
    int64_t duration_ms = 0;
    ProfileField field = ProfileField::PRESET;  // PROFILE_VALUE
    std::string value;                          // the refused value
    std::vector<std::string> offered;           // what its list offers
    MergeCheck merge;                           // MERGE_INCOMPATIBLE
    std::string earlier_path;                   // MERGE_INCOMPATIBLE: the file before `path`
    size_t file_count = 0;                      // TOO_FEW_FILES, TOO_MANY_FILES
    bool ok() const { return refusal == RequestRefusal::NONE; }
};

// A cut as a front end asks for it.
struct CutAsk {
    std::string source;
    int64_t start_ms = 0;   // below 0 counts as 0
    int64_t end_ms = -1;    // below 0: the end of the file
    OutputChoices choices;  // direct_method picks copy; the rest is the re-encoding profile
    // The frame-rate list's first entry in the front end's words (keep the source's rate).
    std::string keep_source_text;
    std::string folder;
    std::string name;  // cleaned of the characters a file name may not hold
};

// A merge of files in the given order.
struct MergeAsk {
    std::vector<std::string> sources;
    OutputChoices choices;
    std::string folder;
    std::string name;
};

struct BuiltRequest {
    JobRequest request;
    RequestCheck check;
    std::vector<MediaFacts> facts;  // of each source, in order, as far as they were read
    bool ok() const { return check.ok(); }
};

// Checks the ask and makes the request: probes every source, checks the range, the
// profile's values against the lists the launcher offers, the output folder, and for a
// direct merge that the files can be joined; the output path is a free name in the folder.
BuiltRequest build_cut_request(const CutAsk& ask);
BuiltRequest build_merge_request(const MergeAsk& ask);

// The profile values against the lists of `launcher` (the cut's frame-rate list begins
// with keep_source_text); NONE or PROFILE_VALUE.
RequestCheck check_output_choices(const OutputChoices& choices, JobLauncher launcher,
                                  const std::string& keep_source_text);

// The re-encoding profile the choices stand for.
OutputProfile output_profile_of(const OutputChoices& choices, JobLauncher launcher);
