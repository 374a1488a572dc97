/*
 * Turns a cut or merge ask into a JobRequest by running checks in a fixed order and stopping at
 * the first refusal. That refusal comes back in BuiltRequest::check with only its own fields set.
 * Cheap checks come first: the source or file count, then the profile values for a re-encoding,
 * then a probe of each source, the cut's time range, the output folder and, for a direct merge,
 * whether the files can be joined. Only when every check passes are the inputs, method, profile
 * and a free output path written into the request. The facts vector keeps every probe made, the
 * failing one included.
 */
#include "jobs/job_request_builder.h"

#include <algorithm>
#include <filesystem>

#include "jobs/folder_test.h"
#include "jobs/output_naming.h"
#include "jobs/source_extension.h"

namespace {

// Starts from a default RequestCheck, so every field but refusal and path keeps its default; each
// caller adds the fields its refusal names.
RequestCheck refused(RequestRefusal why, const std::string& path = {}) {
    RequestCheck check;
    check.refusal = why;
    check.path = path;
    return check;
}

// A source a job can take: it opens, tells its length and holds a picture.
RequestCheck check_source(const MediaFacts& facts) {
    if (!facts.usable()) {
        // The probe's own result code goes with the refusal so a front end can tell why the file
        // could not be read.
        RequestCheck check = refused(RequestRefusal::UNREADABLE, facts.path);
        check.probe_result = facts.result;
        return check;
    }
    if (!facts.has_video()) return refused(RequestRefusal::NO_VIDEO, facts.path);
    return {};
}

RequestCheck check_folder(const std::string& folder) {
    // The error_code overload keeps is_directory from throwing; any error reads as not a
    // directory, and so as FOLDER_MISSING.
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec))
        return refused(RequestRefusal::FOLDER_MISSING, folder);
    if (!test_folder_writable(folder)) return refused(RequestRefusal::FOLDER_NOT_WRITABLE, folder);
    return {};
}

RequestCheck check_entry(ProfileField field, const std::string& value, const ValueList& list) {
    // Matching is on exact text: "3000 kbps" passes the video-rate list, "3000kbps" is refused and
    // the whole list is sent back as offered.
    if (find_list_entry(list, value) >= 0) return {};
    RequestCheck check = refused(RequestRefusal::PROFILE_VALUE);
    check.field = field;
    check.value = value;
    check.offered = list.entries;
    return check;
}

// The output's free path: the direct method keeps the first source's container, the
// re-encoding one takes the extension of the chosen format.
std::string output_path_for(const std::string& folder, const std::string& name,
                            const OutputChoices& choices, const std::string& first_source) {
    // Only the re-encoding branch indexes the format list, which is why check_output_choices
    // checks preset_index before any path is made. For preset 1 the label ends "(*.mp4)", so the
    // extension is ".mp4".
    const std::string extension =
        choices.direct_method ? direct_output_extension(first_source)
                              : extension_from_label(format_list().entries[choices.preset_index]);
    // Example: folder "/out", name "a:b" and ".mp4" give "/out/ab.mp4", or the first numbered name
    // when that one is taken.
    return unique_output_path(compose_output_path(folder, clean_output_name(name), extension));
}

void set_method(JobRequest& request, const OutputChoices& choices, JobLauncher launcher) {
    request.method = choices.direct_method ? JobMethod::COPY : JobMethod::REENCODE;
    // A copy leaves the request's profile as it was default-built.
    if (!choices.direct_method) request.profile = output_profile_of(choices, launcher);
}

}  // namespace

RequestCheck check_output_choices(const OutputChoices& c, JobLauncher launcher,
                                  const std::string& keep_source_text) {
    // Checked first, and by range rather than against a list, because the steps after this one
    // index the preset table with it.
    if (c.preset_index < 0 || c.preset_index >= OUTPUT_PRESET_COUNT) {
        RequestCheck check = refused(RequestRefusal::PROFILE_VALUE);
        check.field = ProfileField::PRESET;
        check.value = std::to_string(c.preset_index);
        check.offered = format_list().entries;
        return check;
    }
    // Each field's text is paired with the list the launcher offers, so the loop can name the
    // field whose value is refused.
    const std::pair<ProfileField, std::pair<const std::string*, ValueList>> lists[] = {
        {ProfileField::VIDEO_RATE, {&c.video_rate_text, video_rate_list(launcher)}},
        {ProfileField::SIZE, {&c.size_text, picture_size_list(launcher)}},
        {ProfileField::FRAME_RATE,
         {&c.frame_rate_text, frame_rate_list(launcher, keep_source_text)}},
        {ProfileField::AUDIO_RATE, {&c.audio_rate_text, audio_rate_list(launcher)}},
        {ProfileField::SAMPLE_RATE, {&c.sample_rate_text, sample_rate_list(launcher)}},
    };
    for (const auto& [field, entry] : lists) {
        RequestCheck check = check_entry(field, *entry.first, entry.second);
        if (!check.ok()) return check;
    }
    // A cut always writes two channels; the merge offers mono and stereo.
    const bool channels_ok = launcher == JobLauncher::CUT
                                 ? c.channel_count == CUT_CHANNEL_COUNT
                                 : (c.channel_count == 1 || c.channel_count == 2);
    // Example: a merge with channel_count 3 is refused with "1" and "2" offered.
    if (!channels_ok) {
        RequestCheck check = refused(RequestRefusal::PROFILE_VALUE);
        check.field = ProfileField::CHANNELS;
        check.value = std::to_string(c.channel_count);
        check.offered = launcher == JobLauncher::CUT ? std::vector<std::string>{"2"}
                                                     : std::vector<std::string>{"1", "2"};
        return check;
    }
    return {};
}

OutputProfile output_profile_of(const OutputChoices& choices, JobLauncher launcher) {
    OutputSettings settings =
        launcher == JobLauncher::MERGE ? default_merge_settings() : OutputSettings{};
    store_output_choices(choices, settings);
    return profile_of_settings(settings, launcher);
}

BuiltRequest build_cut_request(const CutAsk& ask) {
    BuiltRequest built;
    if (ask.source.empty()) {
        built.check = refused(RequestRefusal::NO_INPUT);
        return built;
    }
    if (!ask.choices.direct_method) {
        built.check = check_output_choices(ask.choices, JobLauncher::CUT, ask.keep_source_text);
        if (!built.ok()) return built;
    }
    built.facts.push_back(probe_media(ask.source));
    const MediaFacts& facts = built.facts.back();
    built.check = check_source(facts);
    if (!built.ok()) return built;

    // Integer division truncates: 10500999 µs gives 10500 ms.
    const int64_t duration_ms = facts.duration_us / 1000;
    // Example on a 10500 ms file: start -5 becomes 0, and an end of -1 or 20000 becomes 10500.
    const int64_t start_ms = std::max<int64_t>(0, ask.start_ms);
    // An end past the end of the file is the end of the file.
    const int64_t end_ms = ask.end_ms < 0 ? duration_ms : std::min(ask.end_ms, duration_ms);
    const auto range_refusal = [&](RequestRefusal why) {
        RequestCheck check = refused(why, ask.source);
        check.start_ms = start_ms;
        check.end_ms = end_ms;
        check.duration_ms = duration_ms;
        return check;
    };
    // A start past the end is named as such, whatever end was given with it.
    if (start_ms >= duration_ms) {
        built.check = range_refusal(RequestRefusal::START_PAST_END);
        return built;
    }
    // With start 4000 and an end of 4000 or less after clamping, nothing lies between them.
    if (end_ms <= start_ms) {
        built.check = range_refusal(RequestRefusal::EMPTY_RANGE);
        return built;
    }
    // The folder is checked after the source, so a bad file is reported before a bad folder.
    built.check = check_folder(ask.folder);
    if (!built.ok()) return built;

    JobRequest& r = built.request;
    r.merge = false;
    // Times go into the request in seconds: 1500 ms becomes 1.5.
    r.inputs.push_back({ask.source, start_ms / 1000.0, end_ms / 1000.0});
    set_method(r, ask.choices, JobLauncher::CUT);
    r.output_path = output_path_for(ask.folder, ask.name, ask.choices, ask.source);
    return built;
}

BuiltRequest build_merge_request(const MergeAsk& ask) {
    BuiltRequest built;
    const size_t n = ask.sources.size();
    // The count is refused before any file is probed, and file_count lets the message quote n.
    if (n < 2 || n > static_cast<size_t>(MAX_REQUEST_FILES)) {
        built.check =
            refused(n < 2 ? RequestRefusal::TOO_FEW_FILES : RequestRefusal::TOO_MANY_FILES);
        built.check.file_count = n;
        return built;
    }
    if (!ask.choices.direct_method) {
        // keep_source_text is empty here because the merge frame-rate list has no keep-source
        // entry.
        built.check = check_output_choices(ask.choices, JobLauncher::MERGE, {});
        if (!built.ok()) return built;
    }
    // Sources are probed in order and the first bad one ends the loop; facts then holds every file
    // up to and including it.
    for (const std::string& path : ask.sources) {
        built.facts.push_back(probe_media(path));
        built.check = check_source(built.facts.back());
        if (!built.ok()) return built;
    }
    built.check = check_folder(ask.folder);
    if (!built.ok()) return built;
    // Re-encoding turns every file into the one profile: only a copy needs alike files.
    if (ask.choices.direct_method) {
        const MergeCheck merge = direct_merge_compatible(ask.sources);
        if (!merge.compatible) {
            // A field of "unreadable" maps to UNREADABLE rather than MERGE_INCOMPATIBLE; path
            // names the file at merge.index.
            built.check = refused(merge.field == "unreadable" ? RequestRefusal::UNREADABLE
                                                              : RequestRefusal::MERGE_INCOMPATIBLE,
                                  ask.sources[merge.index]);
            built.check.merge = merge;
            // At index 0 there is no earlier file, so earlier_path stays empty.
            if (merge.index > 0) built.check.earlier_path = ask.sources[merge.index - 1];
            return built;
        }
    }

    JobRequest& r = built.request;
    r.merge = true;
    for (const MediaFacts& f : built.facts)
        r.inputs.push_back({f.path, 0.0, static_cast<double>(f.duration_us / 1000) / 1000.0});
    set_method(r, ask.choices, JobLauncher::MERGE);
    // For a direct merge the first source's container also decides the output extension.
    r.output_path = output_path_for(ask.folder, ask.name, ask.choices, ask.sources.front());
    return built;
}
