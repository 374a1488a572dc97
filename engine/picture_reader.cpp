#include "engine/picture_reader.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <set>
#include <vector>

#include "engine/decoder_primer.h"
#include "engine/ff_holders.h"
#include "engine/key_seek.h"
#include "engine/picture_input.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

// How far ahead of the picture shown a position may lie and still be reached by reading
// on rather than seeking: reading packets costs little, and a key picture met on the way
// is begun at as a seek would.
constexpr int64_t FORWARD_READ_US = 10 * AV_TIME_BASE;
// Packets read ahead without learning where the position lies (a stream without time
// stamps): past this, pictures are decoded as they come.
constexpr size_t MAX_PENDING_PACKETS = 4000;
constexpr size_t MAX_SENT_KEPT = 256;

struct Decoded {
    ff::FramePtr frame;
    int64_t pts = AV_NOPTS_VALUE;  // the stream's time base
};

int64_t packet_pts(const AVPacket* p) {
    return p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
}

int64_t frame_pts(const AVFrame* f) {
    if (f->best_effort_timestamp != AV_NOPTS_VALUE) return f->best_effort_timestamp;
    return f->pts != AV_NOPTS_VALUE ? f->pts : f->pkt_dts;
}

}  // namespace

struct CPictureReader::State {
    PictureInput in;
    AVRational tb{1, 1};
    size_t keep_back = 0;  // pictures kept behind the one shown
    ff::PacketPtr pkt;

    std::deque<ff::PacketPtr> pending;  // read, not yet given to the decoder
    std::vector<int64_t> sent;          // times of packets given to it, not yet shown
    std::deque<Decoded> ahead;          // decoded, shown after `current`
    std::deque<Decoded> behind;         // decoded, shown before `current` (nearest last)
    std::optional<Decoded> current;
    std::set<int64_t> key_pts;  // key packets read

    // Decoding began at the key picture at this time: pictures decoded before it in
    // decoding order but shown earlier (an open group's leading pictures) are not whole.
    int64_t floor_pts = AV_NOPTS_VALUE;
    // Until the packet of this key picture is read, packets are passed over.
    int64_t wanted_key_pts = AV_NOPTS_VALUE;
    // Non-reference pictures shown before this time are not decoded (nobody sees them).
    int64_t skip_below = AV_NOPTS_VALUE;
    int64_t last_dts = AV_NOPTS_VALUE;
    bool demux_ended = false;
    bool drain_sent = false;
    bool decoder_ended = false;
    // One picture is wanted and nothing after it (a still): once the packet of the picture
    // at this time is sent, the decoder is drained instead of fed the packets after it,
    // which a threaded decoder would otherwise decode before giving the picture out.
    bool single_picture = false;
    int64_t last_packet_pts = AV_NOPTS_VALUE;
    bool fed_enough = false;
    // The next packet sent is the first since the decoder was opened or flushed.
    bool unprimed = true;
    // `current` is a key picture decoded on its own and the decoder is drained: nothing
    // follows it until decoding begins again at that key picture.
    bool key_alone = false;

    int64_t to_us(int64_t pts) const {
        return av_rescale_q(pts, tb, AV_TIME_BASE_Q) - in.start_us;
    }

    // The last time in the stream's time base that a position in whole milliseconds shows.
    int64_t last_pts_of(int64_t position_ms) const {
        const int64_t limit_us = in.start_us + (position_ms + 1) * 1000;
        return av_rescale_q_rnd(limit_us, AV_TIME_BASE_Q, tb, AV_ROUND_UP) - 1;
    }

    void forget_pictures() {
        pending.clear();
        sent.clear();
        ahead.clear();
        behind.clear();
        current.reset();
        avcodec_flush_buffers(in.decoder.get());
        unprimed = true;
        demux_ended = drain_sent = decoder_ended = fed_enough = key_alone = false;
        last_packet_pts = AV_NOPTS_VALUE;
        skip_below = AV_NOPTS_VALUE;
    }

    // Decoding begins again at the key picture at or before target.
    bool seek_for(int64_t target) {
        AVFormatContext* fmt = in.format.get();
        read_primer_before_seek(in);
        const KeyPicture key = seek_key_at_or_before(fmt, in.video_index, target);
        if (!key.found) return false;
        forget_pictures();
        if (!seek_to_key(fmt, in.video_index, key)) return false;
        floor_pts = wanted_key_pts = key.pts;
        last_dts = AV_NOPTS_VALUE;
        return true;
    }

    // Reads one packet of the picture stream into `pending`; false at the end.
    bool read_packet() {
        AVFormatContext* fmt = in.format.get();
        while (!demux_ended) {
            if (av_read_frame(fmt, pkt.get()) < 0) {
                demux_ended = true;
                break;
            }
            const bool key = pkt->flags & AV_PKT_FLAG_KEY;
            const int64_t pts = packet_pts(pkt.get());
            if (pkt->stream_index != in.video_index ||
                (wanted_key_pts != AV_NOPTS_VALUE &&
                 !(key && (pts == AV_NOPTS_VALUE || pts >= wanted_key_pts)))) {
                av_packet_unref(pkt.get());
                continue;
            }
            wanted_key_pts = AV_NOPTS_VALUE;
            // Only a time the packet carries names the picture: a decoding time may be
            // another picture's presentation time.
            if (key && pkt->pts != AV_NOPTS_VALUE) key_pts.insert(pkt->pts);
            if (pkt->dts != AV_NOPTS_VALUE) last_dts = pkt->dts;
            ff::PacketPtr kept(av_packet_alloc());
            if (!kept) return false;
            av_packet_move_ref(kept.get(), pkt.get());
            pending.push_back(std::move(kept));
            return true;
        }
        return false;
    }

    // The next picture the decoder gives, in showing order; nothing at the end.
    std::optional<Decoded> decode_one() {
        AVCodecContext* dec = in.decoder.get();
        while (!decoder_ended) {
            ff::FramePtr frame(av_frame_alloc());
            if (!frame) return std::nullopt;
            const int got = avcodec_receive_frame(dec, frame.get());
            if (got == 0) {
                const int64_t pts = frame_pts(frame.get());
                if (floor_pts != AV_NOPTS_VALUE && pts != AV_NOPTS_VALUE && pts < floor_pts)
                    continue;
                return Decoded{std::move(frame), pts};
            }
            if (got == AVERROR_EOF) {
                decoder_ended = true;
                break;
            }
            if (got != AVERROR(EAGAIN)) continue;  // a damaged picture: on to the next
            if (fed_enough || (pending.empty() && !read_packet())) {
                if (drain_sent) {
                    decoder_ended = true;
                    break;
                }
                // Pictures held back for reordering come out now.
                drain_sent = avcodec_send_packet(dec, nullptr) >= 0;
                if (!drain_sent) decoder_ended = true;
                continue;
            }
            AVPacket* p = pending.front().get();
            const int64_t pts = packet_pts(p);
            dec->skip_frame = skip_below != AV_NOPTS_VALUE && pts != AV_NOPTS_VALUE &&
                                      pts < skip_below
                                  ? AVDISCARD_NONREF
                                  : AVDISCARD_DEFAULT;
            const ff::PacketPtr with_primer =
                unprimed ? primed_packet(in.primer.get(), p) : nullptr;
            const int result = avcodec_send_packet(dec, with_primer ? with_primer.get() : p);
            if (result >= 0) unprimed = false;
            if (result == AVERROR(EAGAIN)) continue;  // the decoder gives a picture first
            if (result >= 0) sent.push_back(p->pts);
            if (result >= 0 && last_packet_pts != AV_NOPTS_VALUE && p->pts == last_packet_pts)
                fed_enough = true;
            // Packets without a time are never known to be out: an old one tells nothing.
            if (sent.size() > MAX_SENT_KEPT) sent.erase(sent.begin());
            pending.pop_front();  // sent, or damaged and passed over
        }
        return std::nullopt;
    }

    std::optional<Decoded> take_next() {
        if (!ahead.empty()) {
            Decoded d = std::move(ahead.front());
            ahead.pop_front();
            return d;
        }
        return decode_one();
    }

    // `next` becomes the picture shown; the one shown before is kept behind it while it is
    // one of an unbroken run of decoded pictures and the budget allows.
    void show(Decoded next) {
        if (current) {
            const bool whole_run = skip_below == AV_NOPTS_VALUE || current->pts >= skip_below;
            if (keep_back > 0 && whole_run) {
                behind.push_back(std::move(*current));
                while (behind.size() > keep_back) behind.pop_front();
            } else {
                behind.clear();
            }
        }
        current = std::move(next);
        // The decoder gives pictures in showing order: those sent and shown up to now are out.
        std::erase_if(sent, [&](int64_t pts) {
            return pts != AV_NOPTS_VALUE && pts <= current->pts;
        });
    }

    // Reads ahead until every packet shown at or before target is read. A key picture
    // met on the way that is shown at or before target is where decoding begins again.
    void read_ahead(int64_t target) {
        while (!demux_ended && pending.size() < MAX_PENDING_PACKETS &&
               !(last_dts != AV_NOPTS_VALUE && last_dts > target)) {
            if (!read_packet()) break;
            // Only a key picture's own presentation time says it is shown by target.
            const AVPacket* p = pending.back().get();
            const int64_t pts = p->pts;
            const bool restart = (p->flags & AV_PKT_FLAG_KEY) && pts != AV_NOPTS_VALUE &&
                                 pts <= target && (!current || pts > current->pts) &&
                                 pending.size() > 1;
            if (!restart) continue;
            ff::PacketPtr key = std::move(pending.back());
            forget_pictures();
            floor_pts = pts;
            pending.push_back(std::move(key));
        }
    }

    // The time of the picture target shows, when the packets read tell it: every packet
    // not yet shown carries its presentation time.
    std::optional<int64_t> shown_pts(int64_t target) const {
        std::optional<int64_t> best;
        auto consider = [&](int64_t pts) {
            if (pts <= target && (!best || pts > *best)) best = pts;
        };
        if (current) consider(current->pts);
        for (const Decoded& d : ahead) consider(d.pts);
        for (const int64_t pts : sent) {
            if (pts == AV_NOPTS_VALUE) return std::nullopt;
            consider(pts);
        }
        for (const ff::PacketPtr& p : pending) {
            if (p->pts == AV_NOPTS_VALUE) return std::nullopt;
            consider(p->pts);
        }
        return best;
    }

    // Non-reference pictures shown before all but the last `keep_back` ones before
    // `wanted` are not decoded.
    void skip_far_pictures(int64_t wanted) {
        std::vector<int64_t> before;
        for (const ff::PacketPtr& p : pending) {
            const int64_t pts = packet_pts(p.get());
            if (pts != AV_NOPTS_VALUE && pts < wanted) before.push_back(pts);
        }
        if (before.size() <= keep_back) return;
        std::sort(before.begin(), before.end());
        skip_below = before[before.size() - keep_back - 1] + 1;
    }

    // Begins at the key picture at or before target and decodes on to the picture target
    // shows. A key picture whose packet carries no presentation time (program streams) is
    // found by its decoding time, and it may be shown after target: then decoding begins
    // again at the key picture before it, until one is shown in time or none is left (the
    // file's first picture is shown before it is due).
    bool seek_and_forward(int64_t target) {
        int64_t look = target;
        for (int tries = 0; tries < 8; ++tries) {
            if (!seek_for(look)) return tries > 0 && begin_again(target);
            const int64_t key_time = floor_pts;
            forward_to(target);
            if (!current || current->pts <= target || key_time == AV_NOPTS_VALUE ||
                key_time >= look + 1)
                return true;
            look = key_time - 1;
        }
        return true;
    }

    // The key picture shown at or before target, decoded the ordinary way: the first
    // picture a group shows is its key picture. A key picture found by its decoding time
    // may be shown after target; then the group before is taken.
    ShownPicture first_of_group_at(int64_t target) {
        int64_t look = target;
        for (int tries = 0; tries < 8 && seek_for(look); ++tries) {
            const int64_t key_time = floor_pts;
            std::optional<Decoded> first = take_next();
            if (!first) break;
            if (first->pts == AV_NOPTS_VALUE || first->pts <= target ||
                key_time == AV_NOPTS_VALUE || key_time >= look + 1) {
                show(std::move(*first));
                return shown();
            }
            look = key_time - 1;
        }
        // Nothing shown in time before target: the picture target shows, the file's first.
        if (!seek_and_forward(target)) return {};
        return shown();
    }

    // Where the search for an earlier key picture ran out: decoding from the first one.
    bool begin_again(int64_t target) {
        if (!seek_for(target)) return false;
        forward_to(target);
        return true;
    }

    // Decodes on to the picture target shows.
    void forward_to(int64_t target) {
        read_ahead(target);
        const std::optional<int64_t> wanted = shown_pts(target);
        if (wanted) skip_far_pictures(*wanted);
        if (single_picture && wanted) last_packet_pts = *wanted;
        while (!(current && wanted && current->pts >= *wanted)) {
            std::optional<Decoded> next = take_next();
            if (!next) break;
            if (current && next->pts > target) {
                ahead.push_front(std::move(*next));
                break;
            }
            show(std::move(*next));
        }
        skip_below = AV_NOPTS_VALUE;
    }

    // Reads on (without decoding) until the packet of the picture after the one shown is
    // read: every packet shown by then is decoded no later, so one shown after it is read.
    void read_past_shown() {
        if (!current || (!ahead.empty() && ahead.front().pts > current->pts)) return;
        while (!demux_ended && pending.size() < MAX_PENDING_PACKETS &&
               !(last_dts != AV_NOPTS_VALUE && last_dts > current->pts))
            if (!read_packet()) break;
    }

    // The time of the picture after the one shown; AV_NOPTS_VALUE after the last. The
    // packets read tell it when each carries its presentation time; otherwise (program
    // streams) the next picture is decoded, as the next step would.
    int64_t next_shown_pts() {
        if (!ahead.empty()) return ahead.front().pts;
        read_past_shown();
        bool told = true;
        std::optional<int64_t> next;
        const auto consider = [&](int64_t pts) {
            if (pts == AV_NOPTS_VALUE)
                told = false;
            else if (pts > current->pts && (!next || pts < *next))
                next = pts;
        };
        for (const int64_t pts : sent) consider(pts);
        for (const ff::PacketPtr& p : pending) consider(p->pts);
        if (told && next) return *next;
        if (!told || !demux_ended || !pending.empty() || !sent.empty()) {
            if (std::optional<Decoded> d = decode_one()) {
                ahead.push_back(std::move(*d));
                return ahead.front().pts;
            }
        }
        return AV_NOPTS_VALUE;
    }

    int64_t duration_of_current() {
        const int64_t next = next_shown_pts();
        if (next != AV_NOPTS_VALUE && next > current->pts) return to_us(next) - to_us(current->pts);
        if (current->frame->pkt_duration > 0)
            return av_rescale_q(current->frame->pkt_duration, tb, AV_TIME_BASE_Q);
        const AVRational rate = in.format->streams[in.video_index]->avg_frame_rate;
        return rate.num > 0 && rate.den > 0 ? av_rescale(AV_TIME_BASE, rate.den, rate.num) : 0;
    }

    ShownPicture shown() {
        ShownPicture p;
        if (!current) return p;
        p.result = STILL_WRITTEN;
        p.time_us = to_us(current->pts);
        p.duration_us = duration_of_current();
        p.key = current->frame->key_frame || key_pts.count(current->pts) > 0;
        p.rotation = in.rotation;
        p.frame = current->frame.get();
        AVFormatContext* fmt = in.format.get();
        const AVRational sar =
            av_guess_sample_aspect_ratio(fmt, fmt->streams[in.video_index], current->frame.get());
        if (sar.num > 0 && sar.den > 0) {
            p.sample_aspect_num = sar.num;
            p.sample_aspect_den = sar.den;
        }
        return p;
    }
};

CPictureReader::CPictureReader() = default;
CPictureReader::~CPictureReader() = default;

int32_t CPictureReader::open(const std::string& path, size_t keep_back_bytes) {
    s.reset();
    auto state = std::make_unique<State>();
    const int32_t opened = open_picture_input(path, PictureDecoding::MANY, state->in);
    if (opened != STILL_WRITTEN) return opened;
    state->pkt.reset(av_packet_alloc());
    if (!state->pkt) return STILL_NO_PICTURE;
    const AVStream* st = state->in.format->streams[state->in.video_index];
    state->tb = st->time_base;
    const int bytes = av_image_get_buffer_size(AVPixelFormat(st->codecpar->format),
                                               st->codecpar->width, st->codecpar->height, 1);
    // A picture of unknown size counts as a 1080p one.
    const size_t picture_bytes = bytes > 0 ? static_cast<size_t>(bytes) : 1920u * 1080u * 3u / 2u;
    state->keep_back = keep_back_bytes / picture_bytes;
    if (keep_back_bytes > 0) state->keep_back = std::max<size_t>(state->keep_back, 2);
    s = std::move(state);
    return STILL_WRITTEN;
}

bool CPictureReader::is_open() const {
    return s != nullptr;
}

ShownPicture CPictureReader::picture_at(int64_t position_ms) {
    if (!s) return {};
    State& r = *s;
    const int64_t target = r.last_pts_of(position_ms);
    if (r.current && r.current->pts > target) {
        // A step back among the pictures kept.
        while (r.current->pts > target && !r.behind.empty() && r.behind.front().pts <= target) {
            r.ahead.push_front(std::move(*r.current));
            r.current = std::move(r.behind.back());
            r.behind.pop_back();
        }
        if (r.current->pts <= target) return r.shown();
    }
    const bool read_on = r.current && !r.key_alone && r.current->pts <= target &&
                         r.to_us(target) - r.to_us(r.current->pts) <= FORWARD_READ_US;
    if (read_on)
        r.forward_to(target);
    else if (!r.seek_and_forward(target))
        return {};
    return r.shown();
}

ShownPicture CPictureReader::next_picture() {
    if (!s || !s->current) return {};
    if (s->key_alone && !s->seek_and_forward(s->current->pts)) return {};
    std::optional<Decoded> next = s->take_next();
    if (!next) return {};
    s->show(std::move(*next));
    return s->shown();
}

ShownPicture CPictureReader::previous_picture() {
    if (!s || !s->current) return {};
    State& r = *s;
    if (!r.behind.empty()) {
        r.ahead.push_front(std::move(*r.current));
        r.current = std::move(r.behind.back());
        r.behind.pop_back();
        return r.shown();
    }
    const int64_t was = r.current->pts;
    if (!r.seek_and_forward(was - 1)) return {};
    // Nothing is shown before the first picture: it is shown again, and that is no step.
    if (!r.current || r.current->pts >= was) return {};
    return r.shown();
}

ShownPicture CPictureReader::key_picture_at(int64_t position_ms) {
    if (!s) return {};
    State& r = *s;
    const int64_t target = r.last_pts_of(position_ms);
    if (!r.seek_for(target) || !r.read_packet()) return {};
    // Told that nothing follows, the decoder gives the key picture at once instead of after
    // the pictures it holds back for reordering. A field of an interlaced picture may come
    // alone, and a key picture found by its decoding time may be shown after the position
    // (program streams): those take the ordinary way.
    ff::PacketPtr key = std::move(r.pending.front());
    r.pending.clear();
    AVCodecContext* dec = r.in.decoder.get();
    dec->skip_frame = AVDISCARD_DEFAULT;
    ff::FramePtr frame(av_frame_alloc());
    // The decoder was flushed by the seek: the key packet takes the primer along.
    const ff::PacketPtr with_primer =
        r.unprimed ? primed_packet(r.in.primer.get(), key.get()) : nullptr;
    r.unprimed = false;
    const bool alone = frame &&
                       avcodec_send_packet(dec, with_primer ? with_primer.get() : key.get()) >= 0 &&
                       avcodec_send_packet(dec, nullptr) >= 0 &&
                       avcodec_receive_frame(dec, frame.get()) == 0 && !frame->interlaced_frame;
    const int64_t pts = alone ? frame_pts(frame.get()) : AV_NOPTS_VALUE;
    if (!alone || pts == AV_NOPTS_VALUE || pts > target) return r.first_of_group_at(target);
    r.current = Decoded{std::move(frame), pts};
    r.drain_sent = r.decoder_ended = r.key_alone = true;
    return r.shown();
}

StillPicture grab_exact_picture(const std::string& path, int64_t position_ms, int width,
                                int height) {
    if (width <= 0 || height <= 0) return {};
    CPictureReader reader;
    StillPicture failed;
    failed.result = reader.open(path, 0);
    if (failed.result != STILL_WRITTEN) return failed;
    reader.s->single_picture = true;
    const ShownPicture picture = reader.picture_at(position_ms);
    if (!picture.ok()) {
        failed.result = picture.result;
        return failed;
    }
    return scale_to_still(picture.frame, picture.rotation, width, height);
}
