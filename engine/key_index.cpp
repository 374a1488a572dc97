#include "engine/key_index.h"

#include <algorithm>
#include <cstring>

#include "engine/ff_holders.h"
#include "engine/picture_input.h"

namespace {

struct Reading {
    const std::function<void(int)>* progress = nullptr;
    std::stop_token stop;
    int said = -1;
    void tell(int percent) {
        percent = std::clamp(percent, 0, 100);
        if (percent <= said) return;
        said = percent;
        if (progress && *progress) (*progress)(percent);
    }
};

int stop_asked(void* opaque) {
    return static_cast<Reading*>(opaque)->stop.stop_requested() ? 1 : 0;
}

bool named(const AVFormatContext* fmt, const char* family) {
    return std::strstr(fmt->iformat->name, family) != nullptr;
}

// The stream's time of every key entry of its index.
std::vector<int64_t> index_keys(AVStream* st) {
    std::vector<int64_t> keys;
    const int n = avformat_index_get_entries_count(st);
    for (int i = 0; i < n; ++i) {
        const AVIndexEntry* e = avformat_index_get_entry(st, i);
        if (e && (e->flags & AVINDEX_KEYFRAME) && e->timestamp != AV_NOPTS_VALUE)
            keys.push_back(e->timestamp);
    }
    return keys;
}

// Matroska reads its cues at the first seek. Entries learned while reading the first
// clusters are there before it; only when the seek adds entries did cues come in (a file
// whose cues say no more than was read is scanned, which is as right, only slower).
bool matroska_cues(AVFormatContext* fmt, int video, std::vector<int64_t>& keys) {
    if (!fmt->pb || !(fmt->pb->seekable & AVIO_SEEKABLE_NORMAL)) return false;
    AVStream* st = fmt->streams[video];
    const int learned = avformat_index_get_entries_count(st);
    if (av_seek_frame(fmt, video, st->start_time != AV_NOPTS_VALUE ? st->start_time : 0,
                      AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    if (avformat_index_get_entries_count(st) <= learned) return false;
    keys = index_keys(st);  // cue times are presentation times
    return !keys.empty();
}

// AVI's index lists every chunk with its key flag, in decoding order, which AVI also shows
// in; an index that lists fewer pictures than the header counts is not the whole file.
bool avi_index(const AVFormatContext* fmt, int video, std::vector<int64_t>& keys) {
    AVStream* st = fmt->streams[video];
    const int n = avformat_index_get_entries_count(st);
    if (n <= 0 || (st->nb_frames > 0 && n < st->nb_frames)) return false;
    keys = index_keys(st);
    return !keys.empty();
}

// MP4 and MOV list their key samples by decoding time, and only the sample itself tells
// how much later it is shown (B-frames: -0.080 s decoded, 0 shown). Each key sample is
// sought and its packet read: a few hundred reads where a scan reads every picture. (The
// demuxer's own way past non-key samples gives them wrong presentation times.) A table
// that does not list every picture the header counts (fragments read later) is not used.
constexpr int MAX_SAMPLES_OVER = 64;

bool mov_key_samples(AVFormatContext* fmt, int video, Reading& reading,
                     std::vector<int64_t>& keys) {
    AVStream* st = fmt->streams[video];
    const int n = avformat_index_get_entries_count(st);
    if (n <= 0 || st->nb_frames <= 0 || n < st->nb_frames) return false;
    const std::vector<int64_t> decode_times = index_keys(st);
    ff::PacketPtr pkt(av_packet_alloc());
    if (!pkt) return false;
    for (size_t i = 0; i < decode_times.size(); ++i) {
        if (reading.stop.stop_requested()) return false;
        const int64_t dts = decode_times[i];
        if (av_seek_frame(fmt, video, dts, AVSEEK_FLAG_ANY | AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        // A seek counts on the edit list's shifted clock and may land a few samples early:
        // the samples between are read over (small ones: they are not key samples).
        for (int over = 0;; ++over) {
            if (av_read_frame(fmt, pkt.get()) < 0) return false;
            if (pkt->stream_index != video || pkt->dts == AV_NOPTS_VALUE || pkt->dts >= dts ||
                over == MAX_SAMPLES_OVER)
                break;
            av_packet_unref(pkt.get());
        }
        const bool same = pkt->stream_index == video && pkt->dts == dts &&
                          (pkt->flags & AV_PKT_FLAG_KEY) && pkt->pts != AV_NOPTS_VALUE;
        const int64_t pts = pkt->pts;
        av_packet_unref(pkt.get());
        if (!same) return false;
        keys.push_back(pts);
        reading.tell(static_cast<int>(i * 100 / decode_times.size()));
    }
    return !keys.empty();
}

// Every key packet of the picture stream from where the input stands.
int32_t read_key_packets(AVFormatContext* fmt, int video, Reading& reading,
                         std::vector<int64_t>& keys) {
    ff::PacketPtr pkt(av_packet_alloc());
    if (!pkt) return STILL_NO_PICTURE;
    const int64_t size = fmt->pb ? avio_size(fmt->pb) : -1;
    for (unsigned n = 0;; ++n) {
        if (reading.stop.stop_requested()) return KEY_INDEX_CANCELLED;
        if (av_read_frame(fmt, pkt.get()) < 0) break;
        if (pkt->stream_index == video && (pkt->flags & AV_PKT_FLAG_KEY)) {
            const int64_t t = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            if (t != AV_NOPTS_VALUE) keys.push_back(t);
        }
        av_packet_unref(pkt.get());
        if (size > 0 && n % 256 == 0) reading.tell(static_cast<int>(avio_tell(fmt->pb) * 100 / size));
    }
    // A read that ended because the stop was asked is no index.
    return reading.stop.stop_requested() ? KEY_INDEX_CANCELLED : KEY_INDEX_OK;
}

}  // namespace

KeyIndex read_key_index(const std::string& path, const std::function<void(int)>& progress,
                        std::stop_token stop) {
    KeyIndex index;
    Reading reading{&progress, stop};
    const AVIOInterruptCB interrupt{stop_asked, &reading};
    PictureInput in;
    index.result = open_picture_input(path, PictureDecoding::NONE, in, &interrupt);
    if (stop.stop_requested()) index.result = KEY_INDEX_CANCELLED;
    if (index.result != KEY_INDEX_OK) return index;

    AVFormatContext* fmt = in.format.get();
    const int video = in.video_index;
    std::vector<int64_t> keys;
    if (named(fmt, "matroska"))
        index.from_container_index = matroska_cues(fmt, video, keys);
    else if (named(fmt, "avi"))
        index.from_container_index = avi_index(fmt, video, keys);
    else if (named(fmt, "mov") && !(index.from_container_index =
                                          mov_key_samples(fmt, video, reading, keys)))
        // The scan below begins at the start, wherever the sample reads left the input.
        (void)avformat_seek_file(fmt, -1, INT64_MIN, INT64_MIN, INT64_MIN, 0);
    if (stop.stop_requested()) {
        index.result = KEY_INDEX_CANCELLED;
        return index;
    }
    if (!index.from_container_index) {
        keys.clear();
        index.result = read_key_packets(fmt, video, reading, keys);
        if (index.result != KEY_INDEX_OK) return index;
    }

    const AVRational tb = fmt->streams[video]->time_base;
    index.key_times_us.reserve(keys.size());
    for (const int64_t k : keys)
        index.key_times_us.push_back(av_rescale_q(k, tb, AV_TIME_BASE_Q) - in.start_us);
    std::sort(index.key_times_us.begin(), index.key_times_us.end());
    index.key_times_us.erase(std::unique(index.key_times_us.begin(), index.key_times_us.end()),
                             index.key_times_us.end());
    reading.tell(100);
    return index;
}

const char* key_index_result_text(int32_t result) {
    return result == KEY_INDEX_CANCELLED ? "the reading was cancelled" : still_result_text(result);
}

CKeyIndexer::~CKeyIndexer() {
    cancel();
    wait();
}

void CKeyIndexer::start(const std::string& path, Events events) {
    cancel();
    wait();
    busy = true;
    worker = std::jthread([this, path, events = std::move(events)](std::stop_token stop) {
        const KeyIndex index = read_key_index(path, events.progress, stop);
        busy = false;
        if (events.finished) events.finished(index);
    });
}

void CKeyIndexer::cancel() {
    if (worker.joinable()) worker.request_stop();
}

void CKeyIndexer::wait() {
    if (worker.joinable()) worker.join();
}
