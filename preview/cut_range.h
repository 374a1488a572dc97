// The texts of the cut range: the start and end time edits and the length label.
// The edits are the range that counts; the slider marks only draw it.
#pragma once

#include <cstdint>
#include <string>

struct RangeTexts {
    // False when the start edit keeps its text as it stands.
    bool start_changes;
    std::string start;
    std::string end;
    std::string length;
};

// Start Point: the previewed time starts the range, which then runs to the end of
// the file again.
RangeTexts start_point_texts(int32_t preview_pos_ms, int64_t duration_us);

// End Point: the previewed time ends the range; when it is not after the start the
// two ends change places.
RangeTexts end_point_texts(int32_t preview_pos_ms, const std::string& start_text);

// end - start of two typed times; 0 when the end is not after the start.
std::string cut_length_text(const std::string& start_text, const std::string& end_text);
