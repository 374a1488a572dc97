// The setup a decoder takes from a stream before its first picture: H.264 sequence and
// picture parameter sets, the MPEG-4 Part 2 video object layer header, and the sound's
// codec-private data. A stream copy join writes one such setup, the first file's, so two
// files join directly only when every value a decoder reads from it is the same in both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class ParameterPart {
    H264_SEQUENCE,      // sequence parameter sets
    H264_PICTURE,       // picture parameter sets
    MPEG4_VIDEO_LAYER,  // video object layer header
    AUDIO_SETUP,        // the sound's codec-private data (AAC AudioSpecificConfig)
};

// One value a decoder uses, named as the codec's standard spells its syntax element.
struct DecodingField {
    ParameterPart part;
    std::string name;
    std::string value;
};

// A stream's decoding setup, field by field in syntax order. Timing, buffering hints for
// players and supplemental information are left out: decoding never reads them.
struct DecodingSetup {
    std::vector<DecodingField> fields;
    std::string failure;  // why the setup could not be read; empty when it was
    bool read() const { return failure.empty(); }
};

// H.264 parameter sets from codec-private data: an avcC record or NAL units behind start
// codes (Annex B).
DecodingSetup h264_setup_from_extradata(const uint8_t* data, size_t size);

// H.264 parameter sets carried in a packet: NAL units behind `nal_length_size`-byte
// lengths, or behind start codes when it is 0.
DecodingSetup h264_setup_from_packet(const uint8_t* data, size_t size, int nal_length_size);

// The NAL length size an avcC record gives its packets; 0 when `data` is no avcC record.
int h264_nal_length_size(const uint8_t* data, size_t size);

// The first video object layer header in start-code data (codec-private data or a key
// packet), with the DivX packing of B-frames where its user data tells it.
DecodingSetup mpeg4_setup(const uint8_t* data, size_t size);

// Codec-private data a sound decoder is opened with, compared byte for byte: AAC cannot
// change its AudioSpecificConfig inside one stream.
DecodingSetup audio_setup(const std::string& element, const uint8_t* data, size_t size);

// Where two setups first part: the field of the earlier file and the later file's value.
// A setup that could not be read differs from every other one.
struct SetupDifference {
    bool differs = false;
    ParameterPart part = ParameterPart::H264_SEQUENCE;
    std::string name;
    std::string first_value;
    std::string second_value;
};
SetupDifference first_difference(const DecodingSetup& first, const DecodingSetup& second,
                                 ParameterPart part_when_unread);
