/*
 * Builds the x264 version message that decoder_primer.h's primer carries. read_decoder_primer
 * reads the video stream's first packet, checks its build with x264_build_in, splits the packet
 * with nal_units and keeps the SEI units that carry the same version text. Each kept unit keeps
 * its prefix, so the primer has the same layout as the packets it is later put in front of.
 * primed_packet then joins primer and packet into one new packet.
 */
#include "engine/decoder_primer.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// Packets a container may put before the picture stream's first one.
constexpr int MAX_PACKETS_READ = 8;
// H.264's NAL unit type for supplemental enhancement information, where x264 writes its version
// text.
constexpr uint8_t NAL_SEI = 6;

// One NAL unit as the byte range [begin, end) of the packet, prefix included, so copying it keeps
// the packet's own framing; type is the low five bits of the unit's first byte.
struct NalUnit {
    size_t begin = 0;  // of its prefix (start code or length)
    size_t end = 0;
    uint8_t type = 0;
};

// The NAL units of an H.264 packet: length-prefixed (MP4, Matroska: `length_size` bytes)
// or after start codes (transport streams: `length_size` 0).
std::vector<NalUnit> nal_units(const uint8_t* d, size_t n, int length_size) {
    std::vector<NalUnit> units;
    if (length_size > 0) {
        for (size_t at = 0; at + length_size < n;) {
            size_t len = 0;
            // Lengths are big-endian: with length_size 4, the bytes 00 00 01 2C give 300.
            for (int i = 0; i < length_size; ++i) len = (len << 8) | d[at + i];
            const size_t body = at + length_size;
            // A zero length, or one running past the packet, ends the scan and keeps the units
            // found so far; the loop condition already asks for at least one byte after a prefix.
            if (len == 0 || len > n - body) break;
            units.push_back({at, body + len, static_cast<uint8_t>(d[body] & 0x1F)});
            at = body + len;
        }
        return units;
    }
    std::vector<size_t> starts;  // first byte after each start code
    for (size_t i = 0; i + 3 <= n; ++i)
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) {
            starts.push_back(i + 3);
            // Skips the rest of the start code; a four-byte code 00 00 00 01 leaves its first zero
            // at the end of the unit before it.
            i += 2;
        }
    for (size_t k = 0; k < starts.size(); ++k) {
        const size_t body = starts[k];
        // A unit ends where the next start code begins, the last one at the packet's end; a unit
        // with no bytes is skipped.
        size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : n;
        if (body >= end) continue;
        units.push_back({body - 3, end, static_cast<uint8_t>(d[body] & 0x1F)});
    }
    return units;
}

}  // namespace

int x264_build_in(const uint8_t* data, size_t size) {
    static constexpr std::string_view MARK = "x264 - core ";
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const size_t at = bytes.find(MARK);
    if (at == std::string_view::npos) return -1;
    int build = 0;
    size_t digits = 0;
    // Reads at most six digits after the mark: "x264 - core 142 r2431" gives 142, and a mark with
    // no digit after it gives -1.
    for (size_t i = at + MARK.size(); i < bytes.size() && digits < 6; ++i, ++digits) {
        if (bytes[i] < '0' || bytes[i] > '9') break;
        build = build * 10 + (bytes[i] - '0');
    }
    return digits > 0 ? build : -1;
}

ff::PacketPtr read_decoder_primer(AVFormatContext* fmt, int video) {
    if (!fmt || video < 0 || video >= static_cast<int>(fmt->nb_streams)) return nullptr;
    const AVCodecParameters* par = fmt->streams[video]->codecpar;
    if (par->codec_id != AV_CODEC_ID_H264) return nullptr;
    // avcC (first byte 1) says how long the length prefixes are; else start codes.
    const int length_size = par->extradata_size >= 7 && par->extradata[0] == 1
                                ? (par->extradata[4] & 3) + 1
                                : 0;
    ff::PacketPtr pkt(av_packet_alloc());
    if (!pkt) return nullptr;
    // Only the first packet of the video stream is looked at; packets of other streams before it
    // are dropped, at most eight packets in all.
    for (int n = 0; n < MAX_PACKETS_READ; ++n) {
        if (av_read_frame(fmt, pkt.get()) < 0) return nullptr;
        if (pkt->stream_index == video) break;
        av_packet_unref(pkt.get());
    }
    // After eight packets of other streams the last one was unreferenced, so its null data ends
    // the call here as well.
    if (pkt->stream_index != video || !pkt->data) return nullptr;
    const int build = x264_build_in(pkt->data, static_cast<size_t>(pkt->size));
    // Streams with no version text, and builds from X264_BUILD_READ_ALIKE on, need no primer.
    if (build < 0 || build >= X264_BUILD_READ_ALIKE) return nullptr;
    std::vector<uint8_t> bytes;
    // Each SEI unit's own build must match the packet's, so only units holding the version message
    // are kept.
    for (const NalUnit& u : nal_units(pkt->data, static_cast<size_t>(pkt->size), length_size))
        if (u.type == NAL_SEI &&
            x264_build_in(pkt->data + u.begin, u.end - u.begin) == build)
            bytes.insert(bytes.end(), pkt->data + u.begin, pkt->data + u.end);
    if (bytes.empty()) return nullptr;
    ff::PacketPtr primer(av_packet_alloc());
    if (!primer || av_new_packet(primer.get(), static_cast<int>(bytes.size())) < 0) return nullptr;
    std::copy(bytes.begin(), bytes.end(), primer->data);
    return primer;
}

ff::PacketPtr primed_packet(const AVPacket* primer, const AVPacket* pkt) {
    if (!primer || !pkt || !pkt->data) return nullptr;
    // av_packet_copy_props gives the result pkt's time stamps, flags and side data, so it stands
    // in for pkt; none of the primer's properties are used.
    ff::PacketPtr out(av_packet_alloc());
    if (!out || av_new_packet(out.get(), primer->size + pkt->size) < 0 ||
        av_packet_copy_props(out.get(), pkt) < 0)
        return nullptr;
    std::copy(primer->data, primer->data + primer->size, out->data);
    std::copy(pkt->data, pkt->data + pkt->size, out->data + primer->size);
    return out;
}
