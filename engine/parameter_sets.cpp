/*
 * Reads the setup a decoder needs from H.264 and MPEG-4 Part 2 streams into ordered name/value
 * text fields, wraps sound codec-private data as one hex field, and finds where two setups first
 * disagree. H.264 units come from an avcC record, a start-code buffer or a length-prefixed packet;
 * split_nal_units cuts them, and h264_setup_from_units reads every sequence set before any picture
 * set, because a picture set needs its sequence set's chroma_format_idc. MPEG-4 data is cut by the
 * same start-code splitter; mpeg4_setup carries the visual object's version and the DivX packing
 * flag into the first layer header it reads. first_difference walks two field lists in step, so
 * both must be built in the same order.
 */
#include "engine/parameter_sets.h"

#include <algorithm>
#include <map>

#include "engine/bit_reader.h"

namespace {

// NAL unit types, found in the low five bits of a unit's first header byte.
constexpr int NAL_SPS = 7;
constexpr int NAL_PPS = 8;

// Collects fields of one part in syntax order.
class CFieldList {
public:
    // Keeps a reference to the destination vector, so the list must not outlive it; every field it
    // adds carries this one part.
    CFieldList(std::vector<DecodingField>& into, ParameterPart part) : fields(into), part(part) {}
    void add(const char* name, int64_t value) {
        // Integers, bools from flag() included, become decimal text, so all comparison is of text.
        fields.push_back({part, name, std::to_string(value)});
    }
    void add(const char* name, std::string value) {
        fields.push_back({part, name, std::move(value)});
    }

private:
    std::vector<DecodingField>& fields;
    ParameterPart part;
};

// scaling_list(): the values as sent, or "default" when the list asks for the default one.
std::string read_scaling_list(CBitReader& r, int size) {
    // Both start at 8 as scaling_list() requires; once next is 0 no more deltas are read and every
    // remaining entry repeats last.
    int last = 8, next = 8;
    std::string text;
    for (int j = 0; j < size; ++j) {
        if (next != 0) {
            // The delta is added modulo 256. Example: last 8, delta -10 gives (8 - 10 + 256) % 256
            // = 254.
            next = (last + r.se() + 256) % 256;
            // A zero on the very first entry asks for the default list, and nothing more of that
            // list is in the stream.
            if (j == 0 && next == 0) return "default";
        }
        // Example: deltas +2 then -8 give 10, then next 0, so the text is "10,10,10,..." to the
        // list's end with no further reads.
        last = next == 0 ? last : next;
        text += (j ? "," : "") + std::to_string(last);
    }
    return text;
}

// The flags of a scaling-matrix-present syntax, then each list that is sent.
void read_scaling_matrix(CBitReader& r, int count, const char* prefix, CFieldList& out) {
    for (int i = 0; i < count; ++i) {
        const std::string name = std::string(prefix) + "[" + std::to_string(i) + "]";
        // Lists 0 to 5 are 4x4 (16 entries), later ones 8x8 (64). The flag is read before any list
        // bits; add copies the temporary name into the field.
        out.add(name.c_str(), r.flag() ? read_scaling_list(r, i < 6 ? 16 : 64) : "not sent");
    }
}

// hrd_parameters(): its values serve buffering and timing messages only; read to pass them.
void skip_hrd(CBitReader& r) {
    // cpb_cnt_minus1 + 1 coded picture buffers follow.
    const uint32_t count = r.ue() + 1;
    // bit_rate_scale and cpb_size_scale, four bits each.
    r.skip(8);
    // Stops once the reader fails, so a corrupt count does not keep the loop running.
    for (uint32_t i = 0; i < count && !r.failed(); ++i) {
        // Per buffer: bit rate value, size value, then the one-bit CBR flag.
        r.ue();
        r.ue();
        r.skip(1);
    }
    // The four 5-bit length and delay fields that close the syntax.
    r.skip(20);
}

struct SequenceSet {
    // 1 (4:2:0) unless the profile sends its own; read_pps uses it to count scaling lists.
    uint32_t chroma_format_idc = 1;
    std::vector<DecodingField> fields;
};

// seq_parameter_set_data(). The level is left out where the stream states its reorder
// depth: the decoding process never reads level_idc, and a decoder takes it only to size
// its picture buffer when the usability data do not say how many pictures wait for output.
bool read_sps(const std::vector<uint8_t>& rbsp, uint32_t& id, SequenceSet& sps) {
    CBitReader r(rbsp);
    CFieldList out(sps.fields, ParameterPart::H264_SEQUENCE);
    // profile_idc, the constraint byte and level_idc are fixed 8-bit fields ahead of the
    // Exp-Golomb id.
    const uint32_t profile_idc = r.bits(8);
    r.skip(8);  // constraint flags: they restrict what the stream holds, not how it decodes
    const uint32_t level_idc = r.bits(8);
    id = r.ue();
    out.add("seq_parameter_set_id", id);
    out.add("profile_idc", profile_idc);
    // Profiles whose sequence set carries chroma format, bit depths and a scaling matrix.
    static const uint32_t high_profiles[] = {100, 110, 122, 244, 44,  83, 86,
                                             118, 128, 138, 139, 134, 135};
    if (std::find(std::begin(high_profiles), std::end(high_profiles), profile_idc) !=
        std::end(high_profiles)) {
        sps.chroma_format_idc = r.ue();
        out.add("chroma_format_idc", sps.chroma_format_idc);
        // Only 4:4:4 (value 3) sends separate_colour_plane_flag.
        if (sps.chroma_format_idc == 3) out.add("separate_colour_plane_flag", r.flag());
        out.add("bit_depth_luma_minus8", r.ue());
        out.add("bit_depth_chroma_minus8", r.ue());
        out.add("qpprime_y_zero_transform_bypass_flag", r.flag());
        const bool matrix = r.flag();
        out.add("seq_scaling_matrix_present_flag", matrix);
        if (matrix)
            read_scaling_matrix(r, sps.chroma_format_idc != 3 ? 8 : 12, "seq_scaling_list", out);
    } else {
        // The inferred 4:2:0 is recorded so every profile's list names chroma_format_idc.
        out.add("chroma_format_idc", 1);
    }
    out.add("log2_max_frame_num_minus4", r.ue());
    const uint32_t poc_type = r.ue();
    out.add("pic_order_cnt_type", poc_type);
    // Type 2 has no further elements here.
    if (poc_type == 0) {
        out.add("log2_max_pic_order_cnt_lsb_minus4", r.ue());
    } else if (poc_type == 1) {
        out.add("delta_pic_order_always_zero_flag", r.flag());
        out.add("offset_for_non_ref_pic", r.se());
        out.add("offset_for_top_to_bottom_field", r.se());
        const uint32_t cycle = r.ue();
        out.add("num_ref_frames_in_pic_order_cnt_cycle", cycle);
        std::string offsets;
        // Reads at most 256 offsets, fewer if the reader fails; the count recorded is the one
        // sent.
        for (uint32_t i = 0; i < cycle && i < 256 && !r.failed(); ++i)
            offsets += (i ? "," : "") + std::to_string(r.se());
        out.add("offset_for_ref_frame", offsets);
    }
    out.add("max_num_ref_frames", r.ue());
    out.add("gaps_in_frame_num_value_allowed_flag", r.flag());
    out.add("pic_width_in_mbs_minus1", r.ue());
    out.add("pic_height_in_map_units_minus1", r.ue());
    const bool frame_mbs_only = r.flag();
    out.add("frame_mbs_only_flag", frame_mbs_only);
    if (!frame_mbs_only) out.add("mb_adaptive_frame_field_flag", r.flag());
    out.add("direct_8x8_inference_flag", r.flag());
    const bool cropping = r.flag();
    out.add("frame_cropping_flag", cropping);
    if (cropping) {
        out.add("frame_crop_left_offset", r.ue());
        out.add("frame_crop_right_offset", r.ue());
        out.add("frame_crop_top_offset", r.ue());
        out.add("frame_crop_bottom_offset", r.ue());
    }
    // Stays false without usability data, so level_idc is then reported.
    bool restriction = false;
    if (r.flag()) {
        // vui_parameters(): what changes the pictures a decoder gives (their shape and
        // colours) and their output order; timing and HRD only pace a player.
        if (r.flag()) {
            const uint32_t idc = r.bits(8);
            out.add("aspect_ratio_idc", idc);
            // 255 is the extended form that sends the sample aspect ratio as two 16-bit values.
            if (idc == 255) {
                out.add("sar_width", r.bits(16));
                out.add("sar_height", r.bits(16));
            }
        }
        // overscan_info_present_flag, then overscan_appropriate_flag skipped.
        if (r.flag()) r.skip(1);  // overscan
        if (r.flag()) {
            // 3-bit video_format, then the range flag and, when its flag is set, three 8-bit
            // colour description codes.
            r.skip(3);  // video_format
            out.add("video_full_range_flag", r.flag());
            if (r.flag()) {
                out.add("colour_primaries", r.bits(8));
                out.add("transfer_characteristics", r.bits(8));
                out.add("matrix_coefficients", r.bits(8));
            }
        }
        // Chroma sample location: two Exp-Golomb values read only to pass them.
        if (r.flag()) {
            r.ue();
            r.ue();
        }
        // 32-bit num_units_in_tick, 32-bit time_scale and a 1-bit flag make 65 bits.
        if (r.flag()) r.skip(65);  // timing: num_units_in_tick, time_scale, fixed rate
        const bool nal_hrd = r.flag();
        if (nal_hrd) skip_hrd(r);
        const bool vcl_hrd = r.flag();
        if (vcl_hrd) skip_hrd(r);
        // low_delay_hrd_flag is present when either HRD block is.
        if (nal_hrd || vcl_hrd) r.skip(1);
        r.skip(1);  // pic_struct_present_flag: picture timing messages only
        restriction = r.flag();
        out.add("bitstream_restriction_flag", restriction);
        if (restriction) {
            // Motion vector boundary flag and four Exp-Golomb limits, read to reach the reorder
            // depth.
            r.skip(1);
            r.ue();
            r.ue();
            r.ue();
            r.ue();
            out.add("max_num_reorder_frames", r.ue());
            out.add("max_dec_frame_buffering", r.ue());
        }
    } else {
        out.add("bitstream_restriction_flag", 0);
    }
    // Added after all usability fields, so it sits at the end of the list.
    if (!restriction) out.add("level_idc", level_idc);
    // Any failed read fails the whole set; h264_setup_from_units then returns no fields at all.
    return !r.failed();
}

bool read_pps(const std::vector<uint8_t>& rbsp, const std::map<uint32_t, SequenceSet>& sps,
              uint32_t& id, std::vector<DecodingField>& fields) {
    CBitReader r(rbsp);
    CFieldList out(fields, ParameterPart::H264_PICTURE);
    id = r.ue();
    const uint32_t sps_id = r.ue();
    out.add("pic_parameter_set_id", id);
    out.add("seq_parameter_set_id", sps_id);
    const auto sequence = sps.find(sps_id);
    // A picture set naming an unknown sequence set fails; its chroma format cannot be known.
    if (sequence == sps.end()) return false;
    // Recorded as the entropy coder's name instead of 0 or 1.
    out.add("entropy_coding_mode_flag", r.flag() ? "CABAC" : "CAVLC");
    out.add("bottom_field_pic_order_in_frame_present_flag", r.flag());
    const uint32_t groups = r.ue();
    out.add("num_slice_groups_minus1", groups);
    if (groups > 0) {
        const uint32_t type = r.ue();
        out.add("slice_group_map_type", type);
        std::string map;
        // Type 0 sends one run length per group, groups + 1 in all.
        if (type == 0) {
            for (uint32_t i = 0; i <= groups && !r.failed(); ++i)
                map += std::to_string(r.ue()) + ",";
        } else if (type == 2) {
            // Type 2 sends a top-left and bottom-right pair for every group but the last.
            for (uint32_t i = 0; i < groups && !r.failed(); ++i) {
                const uint32_t top_left = r.ue();
                map += std::to_string(top_left) + "-" + std::to_string(r.ue()) + ",";
            }
        } else if (type >= 3 && type <= 5) {
            // Types 3 to 5 send a change direction bit and a change rate.
            const uint32_t direction = r.bits(1);
            map += std::to_string(direction) + "," + std::to_string(r.ue());
        } else if (type == 6) {
            // Type 6 sends a map unit count, then one group id per unit.
            const uint32_t units = r.ue() + 1;
            int width = 0;
            while ((1u << width) < groups + 1) ++width;
            for (uint32_t i = 0; i < units && !r.failed(); ++i)
                map += std::to_string(r.bits(width)) + ",";
        }
        out.add("slice_group_map", map);
    }
    out.add("num_ref_idx_l0_default_active_minus1", r.ue());
    out.add("num_ref_idx_l1_default_active_minus1", r.ue());
    out.add("weighted_pred_flag", r.flag());
    out.add("weighted_bipred_idc", r.bits(2));
    out.add("pic_init_qp_minus26", r.se());
    out.add("pic_init_qs_minus26", r.se());
    const int32_t chroma_offset = r.se();
    out.add("chroma_qp_index_offset", chroma_offset);
    out.add("deblocking_filter_control_present_flag", r.flag());
    out.add("constrained_intra_pred_flag", r.flag());
    out.add("redundant_pic_cnt_present_flag", r.flag());
    // The later elements are optional; absent, they take the values below.
    bool transform_8x8 = false, matrix = false;
    int32_t second_offset = chroma_offset;
    // Lists are buffered so the two flags, added after this branch for both cases, come before
    // them in the output.
    std::vector<DecodingField> lists;
    if (r.more_rbsp_data()) {
        transform_8x8 = r.flag();
        matrix = r.flag();
        if (matrix) {
            CFieldList list_out(lists, ParameterPart::H264_PICTURE);
            // Example: 8x8 transform on 4:2:0 gives 6 + 2 = 8 lists, on 4:4:4 6 + 6 = 12, without
            // it 6.
            const int count =
                6 + (transform_8x8 ? (sequence->second.chroma_format_idc != 3 ? 2 : 6) : 0);
            read_scaling_matrix(r, count, "pic_scaling_list", list_out);
        }
        second_offset = r.se();
    }
    out.add("transform_8x8_mode_flag", transform_8x8);
    out.add("pic_scaling_matrix_present_flag", matrix);
    // Lists go between the flags and second_chroma_qp_index_offset, keeping syntax order.
    fields.insert(fields.end(), lists.begin(), lists.end());
    out.add("second_chroma_qp_index_offset", second_offset);
    return !r.failed();
}

// The NAL units of a buffer: behind start codes (length_size 0) or behind big-endian
// lengths of length_size bytes.
std::vector<std::pair<const uint8_t*, size_t>> split_nal_units(const uint8_t* data, size_t size,
                                                               int length_size) {
    std::vector<std::pair<const uint8_t*, size_t>> units;
    if (length_size > 0) {
        size_t at = 0;
        // The condition ensures the length bytes themselves lie inside the buffer.
        while (at + length_size <= size) {
            size_t n = 0;
            // Big-endian: with a 4-byte length, 00 00 01 02 gives 258.
            for (int i = 0; i < length_size; ++i) n = n << 8 | data[at + i];
            at += length_size;
            // Written as a subtraction so at + n cannot overflow; a length past the end stops
            // splitting, keeping the units before it.
            if (n > size - at) break;
            units.emplace_back(data + at, n);
            at += n;
        }
        return units;
    }
    // SIZE_MAX means no start code seen yet; bytes before the first code belong to no unit.
    size_t start = SIZE_MAX;
    for (size_t i = 0; i + 2 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
        if (start != SIZE_MAX) {
            size_t end = i;
            while (end > start && data[end - 1] == 0) --end;  // trailing zeros, 4-byte codes
            units.emplace_back(data + start, end - start);
        }
        start = i + 3;
        // With the loop's ++i this moves past all three code bytes.
        i += 2;
    }
    // The last unit runs to the end of the buffer; a code ending the buffer adds no empty unit.
    if (start != SIZE_MAX && start < size) units.emplace_back(data + start, size - start);
    return units;
}

DecodingSetup h264_setup_from_units(const std::vector<std::pair<const uint8_t*, size_t>>& units) {
    DecodingSetup setup;
    std::map<uint32_t, SequenceSet> sequences;
    std::vector<std::vector<uint8_t>> pictures;
    for (const auto& [unit, n] : units) {
        // A unit needs its header byte and at least one payload byte.
        if (n < 2) continue;
        const int type = unit[0] & 0x1f;
        if (type == NAL_SPS) {
            SequenceSet sps;
            uint32_t id = 0;
            // The payload after the one-byte header goes through unescape_rbsp before reading; one
            // unreadable set fails the whole setup.
            if (!read_sps(unescape_rbsp(unit + 1, n - 1), id, sps)) {
                setup.failure = "a sequence parameter set cannot be read";
                return setup;
            }
            // std::map::emplace leaves an existing key untouched.
            sequences.emplace(id, std::move(sps));  // a repeated set keeps its first reading
        } else if (type == NAL_PPS) {
            // Picture sets wait until every sequence set is read, so the order of units in the
            // buffer does not matter.
            pictures.push_back(unescape_rbsp(unit + 1, n - 1));
        }
    }
    if (sequences.empty() || pictures.empty()) {
        setup.failure = "no sequence and picture parameter sets";
        return setup;
    }
    std::map<uint32_t, std::vector<DecodingField>> picture_sets;
    for (const auto& rbsp : pictures) {
        uint32_t id = 0;
        std::vector<DecodingField> fields;
        if (!read_pps(rbsp, sequences, id, fields)) {
            setup.failure = "a picture parameter set cannot be read";
            return setup;
        }
        // A repeated picture set id keeps its first reading as well.
        picture_sets.emplace(id, std::move(fields));
    }
    // Counts come first, then sets in ascending id order from the maps, so the same sets sent in
    // another order compare equal.
    setup.fields.push_back(
        {ParameterPart::H264_SEQUENCE, "number of sets", std::to_string(sequences.size())});
    for (auto& [id, sps] : sequences)
        setup.fields.insert(setup.fields.end(), sps.fields.begin(), sps.fields.end());
    setup.fields.push_back(
        {ParameterPart::H264_PICTURE, "number of sets", std::to_string(picture_sets.size())});
    for (auto& [id, fields] : picture_sets)
        setup.fields.insert(setup.fields.end(), fields.begin(), fields.end());
    return setup;
}

// --- MPEG-4 Part 2 ---

constexpr int SHAPE_RECTANGULAR = 0;
// Values of video_object_layer_shape and sprite_enable.
constexpr int SHAPE_BINARY = 1;
constexpr int SHAPE_BINARY_ONLY = 2;
constexpr int SHAPE_GRAYSCALE = 3;
constexpr int SPRITE_STATIC = 1;
constexpr int SPRITE_GMC = 2;

// A start-code unit: the code's last byte and the bytes up to the next start code.
struct StartCodeUnit {
    // The byte after 00 00 01.
    uint8_t code;
    const uint8_t* data;
    size_t size;
};

std::vector<StartCodeUnit> split_start_codes(const uint8_t* data, size_t size) {
    std::vector<StartCodeUnit> units;
    for (const auto& [unit, n] : split_nal_units(data, size, 0))
        if (n > 0) units.push_back({unit[0], unit + 1, n - 1});
    return units;
}

// A quantiser matrix as sent: up to 64 values, a 0 ends it early (the last one repeats).
std::string read_quant_matrix(CBitReader& r) {
    std::string text;
    // Stops at 64 values or when the reader fails.
    for (int i = 0; i < 64 && !r.failed(); ++i) {
        const uint32_t v = r.bits(8);
        // The ending zero is not recorded.
        if (v == 0) break;
        text += (i ? "," : "") + std::to_string(v);
    }
    return text;
}

// define_vop_complexity_estimation_header(): which counts each picture header carries, as
// the flags in the order sent.
std::string read_complexity_header(CBitReader& r) {
    const uint32_t method = r.bits(2);
    std::string text = "method " + std::to_string(method);
    // Each group is a disable flag, then, when clear, `bits` more bits recorded as one number:
    // flag 0 and 101101 give " 45", a set flag gives " -".
    auto group = [&](int bits) {
        const bool disabled = r.flag();
        text += disabled ? " -" : " " + std::to_string(r.bits(bits));
    };
    // Other methods record only their number.
    if (method == 0 || method == 1) {
        group(6);
        group(4);
        // Marker bits between groups.
        r.skip(1);
        group(4);
        group(6);
        r.skip(1);
        if (method == 1) group(2);
    }
    return text;
}

// video_object_layer(): everything up to the layer's first picture. Times (the rate a
// picture's time increments count in) are compared too: a picture header's time field is
// as many bits long as that rate needs, so a decoder set up for another rate misreads it.
bool read_vol(const StartCodeUnit& unit, int object_verid, CFieldList& out, std::string& why) {
    CBitReader r(unit.data, unit.size);
    r.skip(1);  // random_accessible_vol
    r.skip(8);  // video_object_type_indication: the profile check compares it
    int verid = object_verid;
    // is_object_layer_identifier: the layer's own version replaces the visual object's, then its
    // 3-bit priority is skipped.
    if (r.flag()) {
        verid = static_cast<int>(r.bits(4));
        r.skip(3);
    }
    // Code 15 is the extended form sending 8-bit width and height.
    if (r.bits(4) == 15) r.skip(16);  // pixel aspect ratio: the picture size check's business
    // vol_control_parameters; without them low_delay is recorded as not signalled.
    if (r.flag()) {
        out.add("chroma_format", r.bits(2));
        out.add("low_delay", r.flag() ? "1: no B-VOPs" : "0: B-VOPs");
        // vbv_parameters with their markers take 79 bits.
        if (r.flag()) r.skip(79);  // vbv_parameters
    } else {
        out.add("low_delay", "not signalled");
    }
    const uint32_t shape = r.bits(2);
    out.add("video_object_layer_shape", shape);
    // Reading stops here, so the caller gets a failure and no comparison of fields.
    if (shape == SHAPE_GRAYSCALE) {
        why = "a grayscale video object layer is not read";
        return false;
    }
    // Marker bits surround the resolution.
    r.skip(1);
    const uint32_t resolution = r.bits(16);
    out.add("vop_time_increment_resolution", resolution);
    r.skip(1);
    if (r.flag()) {
        // Example: resolution 30000 gives width 15 (32768 is the first power not below it), 25
        // gives 5; the width stays between 1 and 16.
        int width = 1;
        while (width < 16 && (1u << width) < resolution) ++width;
        r.skip(width);  // fixed_vop_time_increment: timing only
    }
    if (shape != SHAPE_BINARY_ONLY) {
        // Marker, 13-bit width, marker, 13-bit height, marker: 29 bits.
        if (shape == SHAPE_RECTANGULAR) r.skip(29);  // width and height with markers
        out.add("interlaced", r.flag());
        out.add("obmc_disable", r.flag());
        // One bit in version 1, two bits later.
        const uint32_t sprite = r.bits(verid == 1 ? 1 : 2);
        out.add("sprite_enable", sprite);
        if (sprite == SPRITE_STATIC || sprite == SPRITE_GMC) {
            // Only static sprites send size and position: four 13-bit values each followed by a
            // marker.
            if (sprite != SPRITE_GMC) {
                std::string box;
                for (int i = 0; i < 4; ++i) {
                    box += (i ? "," : "") + std::to_string(r.bits(13));
                    r.skip(1);
                }
                out.add("sprite_size_and_position", box);
            }
            out.add("no_of_sprite_warping_points", r.bits(6));
            out.add("sprite_warping_accuracy", r.bits(2));
            out.add("sprite_brightness_change", r.flag());
            if (sprite != SPRITE_GMC) out.add("low_latency_sprite_enable", r.flag());
        }
        // Only versions after 1 send sadct_disable, and only for shaped layers.
        if (verid != 1 && shape != SHAPE_RECTANGULAR) out.add("sadct_disable", r.flag());
        const bool not_8_bit = r.flag();
        out.add("not_8_bit", not_8_bit);
        if (not_8_bit) {
            out.add("quant_precision", r.bits(4));
            out.add("bits_per_pixel", r.bits(4));
        }
        const bool quant_type = r.flag();
        out.add("quant_type", quant_type ? "1: MPEG" : "0: H.263");
        if (quant_type) {
            out.add("intra_quant_mat", r.flag() ? read_quant_matrix(r) : "default");
            out.add("nonintra_quant_mat", r.flag() ? read_quant_matrix(r) : "default");
        }
        // The && keeps the bit unread in version 1, which records 0; reversible_vlc works the same
        // way with data_partitioned.
        out.add("quarter_sample", verid != 1 && r.flag());
        const bool no_estimation = r.flag();
        out.add("complexity_estimation",
                no_estimation ? std::string("disabled") : read_complexity_header(r));
        out.add("resync_marker_disable", r.flag());
        const bool partitioned = r.flag();
        out.add("data_partitioned", partitioned);
        out.add("reversible_vlc", partitioned && r.flag());
        if (verid != 1) {
            const bool newpred = r.flag();
            out.add("newpred_enable", newpred);
            if (newpred) {
                out.add("requested_upstream_message_type", r.bits(2));
                out.add("newpred_segment_type", r.flag());
            }
            out.add("reduced_resolution_vop_enable", r.flag());
        }
        const bool scalable = r.flag();
        out.add("scalability", scalable);
        if (scalable) {
            const bool hierarchy = r.flag();
            std::string text = std::to_string(hierarchy);
            // Fixed-width fields recorded in order as one comma-joined text, the hierarchy flag
            // first.
            for (int bits : {4, 1, 5, 5, 5, 5, 1}) text += "," + std::to_string(r.bits(bits));
            if (shape == SHAPE_BINARY && !hierarchy)
                for (int bits : {1, 1, 5, 5, 5, 5}) text += "," + std::to_string(r.bits(bits));
            out.add("scalability_parameters", text);
        }
    } else {
        if (verid != 1) {
            const bool scalable = r.flag();
            out.add("scalability", scalable);
            // Binary-only layers record their 24 scalability bits as one number.
            if (scalable) out.add("scalability_parameters", std::to_string(r.bits(24)));
        }
        out.add("resync_marker_disable", r.flag());
    }
    // The only failure set here; grayscale returned earlier with its own reason.
    if (r.failed()) why = "the video object layer header is cut short";
    return !r.failed();
}

// Bytes as lowercase hex pairs between spaces: {0x0a, 0xff} gives "0a ff".
std::string hex_of(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        if (i) text += ' ';
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

}  // namespace

int h264_nal_length_size(const uint8_t* data, size_t size) {
    // An avcC record begins with version byte 1 and has at least 7 bytes; the low two bits of byte
    // 4 are lengthSizeMinusOne, so 0xff gives 4. Start-code data begins with 0 and gives 0.
    if (!data || size < 7 || data[0] != 1) return 0;
    return (data[4] & 3) + 1;
}

DecodingSetup h264_setup_from_extradata(const uint8_t* data, size_t size) {
    if (!data || size == 0) return {{}, "no codec-private data"};
    // Not an avcC record: read as start-code data.
    if (h264_nal_length_size(data, size) == 0) return h264_setup_from_packet(data, size, 0);
    // avcC: the sequence sets, then the picture sets, each behind a 16-bit length.
    std::vector<std::pair<const uint8_t*, size_t>> units;
    // Byte 5 holds the sequence set count in its low five bits; after those sets a full byte
    // counts the picture sets.
    size_t at = 5;
    for (int kind = 0; kind < 2; ++kind) {
        if (at >= size) break;
        const int count = kind == 0 ? data[at] & 0x1f : data[at];
        ++at;
        // The loop ends when a length cannot be read, leaving fewer units; a length past the end
        // fails the whole record.
        for (int i = 0; i < count && at + 2 <= size; ++i) {
            const size_t n = size_t{data[at]} << 8 | data[at + 1];
            at += 2;
            if (n > size - at) return {{}, "the avcC record is cut short"};
            units.emplace_back(data + at, n);
            at += n;
        }
    }
    // Any bytes after the picture sets are not read.
    return h264_setup_from_units(units);
}

DecodingSetup h264_setup_from_packet(const uint8_t* data, size_t size, int nal_length_size) {
    if (!data || size == 0) return {{}, "no data"};
    return h264_setup_from_units(split_nal_units(data, size, nal_length_size));
}

DecodingSetup mpeg4_setup(const uint8_t* data, size_t size) {
    DecodingSetup setup;
    if (!data || size == 0) {
        setup.failure = "no data";
        return setup;
    }
    CFieldList out(setup.fields, ParameterPart::MPEG4_VIDEO_LAYER);
    // Version 1 is assumed until a visual object header names one.
    int object_verid = 1;
    bool packed = false, found = false;
    for (const StartCodeUnit& unit : split_start_codes(data, size)) {
        // 0xb5 is a visual object start code; with the top bit set the next four bits are its
        // version, so 0x88 gives 1.
        if (unit.code == 0xb5 && unit.size > 0 && (unit.data[0] & 0x80)) {
            // visual_object(): its version is the layer's unless the layer names its own.
            object_verid = unit.data[0] >> 3 & 15;
        } else if (unit.code == 0xb2) {
            // DivX's user data ("DivX503b1393p"): a final 'p' packs each B-picture with the
            // picture before it, which a decoder must unpack.
            const std::string text(reinterpret_cast<const char*>(unit.data), unit.size);
            // Trailing NUL bytes are ignored when finding the last character; the text must begin
            // with "DivX".
            if (text.rfind("DivX", 0) == 0 && text.find_last_not_of('\0') != std::string::npos &&
                text[text.find_last_not_of('\0')] == 'p')
                packed = true;
        } else if (unit.code >= 0x20 && unit.code <= 0x2f && !found) {
            // read_vol writes its reason straight into setup.failure; fields already added stay,
            // but read() then reports failure.
            if (!read_vol(unit, object_verid, out, setup.failure)) return setup;
            found = true;
        }
    }
    if (!found) {
        setup.failure = "no video object layer header";
        return setup;
    }
    // Added after the layer's fields.
    out.add("DivX packed bitstream", packed);
    return setup;
}

DecodingSetup audio_setup(const std::string& element, const uint8_t* data, size_t size) {
    DecodingSetup setup;
    // One field holding all the bytes; empty data gives "none" and hex_of is not called.
    setup.fields.push_back(
        {ParameterPart::AUDIO_SETUP, element, size ? hex_of(data, size) : std::string("none")});
    return setup;
}

SetupDifference first_difference(const DecodingSetup& first, const DecodingSetup& second,
                                 ParameterPart part_when_unread) {
    SetupDifference d;
    // Either setup unreadable means they differ, even two failing the same way.
    if (!first.read() || !second.read()) {
        d.differs = true;
        d.part = part_when_unread;
        d.name = "parameter sets";
        d.first_value = first.read() ? "read" : "unreadable: " + first.failure;
        d.second_value = second.read() ? "read" : "unreadable: " + second.failure;
        return d;
    }
    // Runs to the longer list so extra fields at the end count as differences.
    const size_t n = std::max(first.fields.size(), second.fields.size());
    for (size_t i = 0; i < n; ++i) {
        const DecodingField* a = i < first.fields.size() ? &first.fields[i] : nullptr;
        const DecodingField* b = i < second.fields.size() ? &second.fields[i] : nullptr;
        // A match needs part, name and value all equal.
        if (a && b && a->part == b->part && a->name == b->name && a->value == b->value) continue;
        // Syntax order puts the value that decides which elements follow before them, so
        // the lists part at a value; a shorter list reads as absent values.
        const DecodingField* named = a ? a : b;
        d.differs = true;
        d.part = named->part;
        d.name = named->name;
        // Same names show only the values; different names show name and value, so the reader sees
        // which elements each side has there.
        d.first_value = a && (!b || a->name == b->name) ? a->value
                        : a                             ? a->name + " " + a->value
                                                        : "absent";
        d.second_value = b && (!a || a->name == b->name) ? b->value
                         : b                             ? b->name + " " + b->value
                                                         : "absent";
        return d;
    }
    // Equal setups return differs false with empty strings.
    return d;
}
