#include "engine/key_seek.h"

#include <algorithm>

#include "engine/ff_holders.h"

namespace {

// How far one look for a key picture may read: a file without key pictures must not be
// read to its end at every step of a search.
constexpr int MAX_PACKETS_PER_LOOK = 20000;
constexpr int MAX_STEPS = 40;

int64_t pts_of(const AVPacket* p) {
    return p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
}
int64_t dts_of(const AVPacket* p) {
    return p->dts != AV_NOPTS_VALUE ? p->dts : p->pts;
}

bool is_key(const AVPacket* p, int video_index) {
    return p->stream_index == video_index && (p->flags & AV_PKT_FLAG_KEY) &&
           pts_of(p) != AV_NOPTS_VALUE;
}

// The first key picture read from where the input stands.
KeyPicture first_key(AVFormatContext* fmt, int video_index, AVPacket* pkt) {
    for (int n = 0; n < MAX_PACKETS_PER_LOOK && av_read_frame(fmt, pkt) >= 0; ++n) {
        const bool key = is_key(pkt, video_index);
        KeyPicture k{key, pts_of(pkt), pkt->pos};
        av_packet_unref(pkt);
        if (key) return k;
    }
    return {};
}

// The last key picture at or before target, read from where the input stands. Reading
// stops once decoding time has passed the target: a key picture shown at or before it
// is decoded at or before it too.
KeyPicture last_key_until(AVFormatContext* fmt, int video_index, int64_t target, AVPacket* pkt) {
    KeyPicture best;
    for (int n = 0; n < MAX_PACKETS_PER_LOOK && av_read_frame(fmt, pkt) >= 0; ++n) {
        if (pkt->stream_index != video_index) {
            av_packet_unref(pkt);
            continue;
        }
        const bool key = is_key(pkt, video_index);
        const int64_t pts = pts_of(pkt), dts = dts_of(pkt);
        const int64_t pos = pkt->pos;
        av_packet_unref(pkt);
        if (key && pts <= target) {
            best = {true, pts, pos};
            continue;
        }
        if (key && pts > target) break;
        if (dts != AV_NOPTS_VALUE && dts > target && best.found) break;
    }
    return best;
}

int64_t stream_start(const AVFormatContext* fmt, const AVStream* st) {
    if (st->start_time != AV_NOPTS_VALUE) return st->start_time;
    if (fmt->start_time != AV_NOPTS_VALUE)
        return av_rescale_q(fmt->start_time, AV_TIME_BASE_Q, st->time_base);
    return 0;
}

bool seek_time(AVFormatContext* fmt, int video_index, int64_t ts) {
    return av_seek_frame(fmt, video_index, ts, AVSEEK_FLAG_BACKWARD) >= 0;
}

bool seek_bytes(AVFormatContext* fmt, int64_t pos) {
    return av_seek_frame(fmt, -1, pos, AVSEEK_FLAG_BYTE) >= 0;
}

// The start of the file, whichever way the container allows.
void seek_start(AVFormatContext* fmt, int video_index, int64_t start) {
    if (seeks_by_bytes(fmt) && seek_bytes(fmt, 0)) return;
    if (seek_time(fmt, video_index, start)) return;
    (void)avformat_seek_file(fmt, -1, INT64_MIN, INT64_MIN, INT64_MIN, 0);
}

// From the start of the file: the last key picture at or before target, else the first.
KeyPicture from_start(AVFormatContext* fmt, int video_index, int64_t target, int64_t start,
                      AVPacket* pkt) {
    seek_start(fmt, video_index, start);
    KeyPicture k = last_key_until(fmt, video_index, target, pkt);
    if (!k.found) {
        seek_start(fmt, video_index, start);
        k = first_key(fmt, video_index, pkt);
    }
    seek_start(fmt, video_index, start);
    return k;
}

// Containers with an index (or a time seek of their own): seek by time, check, and step
// back by ever larger steps while no key picture at or before the target follows.
KeyPicture by_time(AVFormatContext* fmt, int video_index, int64_t target, AVPacket* pkt) {
    const AVStream* st = fmt->streams[video_index];
    const int64_t start = stream_start(fmt, st);
    int64_t step = std::max<int64_t>(1, av_rescale_q(1, AVRational{1, 1}, st->time_base));
    int64_t guess = target;
    for (int i = 0; i < MAX_STEPS && guess > start; ++i) {
        if (seek_time(fmt, video_index, guess)) {
            const KeyPicture k = last_key_until(fmt, video_index, target, pkt);
            // The same seek again puts the input where the check began.
            if (k.found && seek_time(fmt, video_index, guess)) return k;
        }
        guess -= step;
        step *= 2;
    }
    return from_start(fmt, video_index, target, start, pkt);
}

// Transport and program streams: a byte position in proportion to the time is a guess
// that a varying bit rate can put seconds off. Bisection on the byte offset finds a place
// whose first key picture is at or before the target, close below the first place whose
// key picture is after it.
KeyPicture by_bytes(AVFormatContext* fmt, int video_index, int64_t target, AVPacket* pkt) {
    const AVStream* st = fmt->streams[video_index];
    const int64_t start = stream_start(fmt, st);
    const int64_t size = avio_size(fmt->pb);
    const int64_t duration =
        fmt->duration > 0 ? av_rescale_q(fmt->duration, AV_TIME_BASE_Q, st->time_base) : 0;
    // Close enough: about two seconds of the file's data, at least 256 KiB.
    const int64_t seconds = fmt->duration > 0 ? fmt->duration / AV_TIME_BASE : 0;
    const int64_t close_enough =
        std::max<int64_t>(256 * 1024, seconds > 0 ? 2 * size / seconds : 0);

    int64_t lo = 0, hi = size;
    int64_t guess = duration > 0 ? static_cast<int64_t>(static_cast<double>(target - start) /
                                                        static_cast<double>(duration) *
                                                        static_cast<double>(size))
                                 : size / 2;
    for (int i = 0; i < MAX_STEPS && hi - lo > close_enough; ++i) {
        guess = std::clamp(guess, lo + 1, hi - 1);
        bool at_or_before = false;
        if (seek_bytes(fmt, guess)) {
            const KeyPicture k = first_key(fmt, video_index, pkt);
            at_or_before = k.found && k.pts >= start && k.pts <= target;
        }
        (at_or_before ? lo : hi) = guess;
        guess = lo + (hi - lo) / 2;
    }
    if (lo > 0 && seek_bytes(fmt, lo)) {
        const KeyPicture k = last_key_until(fmt, video_index, target, pkt);
        if (k.found && seek_bytes(fmt, lo)) return k;
    }
    return from_start(fmt, video_index, target, start, pkt);
}

}  // namespace

bool seeks_by_bytes(const AVFormatContext* fmt) {
    return (fmt->iformat->flags & AVFMT_TS_DISCONT) &&
           !(fmt->iformat->flags & AVFMT_NO_BYTE_SEEK) && fmt->pb && avio_size(fmt->pb) > 0;
}

KeyPicture seek_key_at_or_before(AVFormatContext* fmt, int video_index, int64_t target) {
    ff::PacketPtr pkt(av_packet_alloc());
    if (!pkt || video_index < 0) return {};
    return seeks_by_bytes(fmt) ? by_bytes(fmt, video_index, target, pkt.get())
                               : by_time(fmt, video_index, target, pkt.get());
}

bool seek_to_key(AVFormatContext* fmt, int video_index, const KeyPicture& key) {
    if (!key.found) return false;
    if (seeks_by_bytes(fmt)) {
        if (key.pos >= 0) return seek_bytes(fmt, key.pos);
        // A picture parsed out of a program stream may tell no offset, and a seek by its
        // time can land past it: the input stays where the search left it, before it.
        return true;
    }
    return seek_time(fmt, video_index, key.pts);
}
