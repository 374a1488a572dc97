/*
 * Drains an encoder into a PacketSink: one frame is sent, then each packet received gets its
 * duration, output time base and stream index before the sink takes it.
 */
#include "engine/encoder_output.h"

int encode_to_sink(AVCodecContext* encoder, const AVFrame* frame, AVPacket* scratch,
                   AVRational encoder_tb, const AVStream* out_stream, int64_t fallback_duration,
                   const PacketSink& sink) {
    int ret = avcodec_send_frame(encoder, frame);
    if (ret < 0) return ret;
    for (;;) {
        ret = avcodec_receive_packet(encoder, scratch);
        // EAGAIN (more input wanted) and EOF (fully drained) both end the call with success.
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return 0;
        if (ret < 0) return ret;
        // The fallback counts encoder ticks, so it is set before the rescale.
        if (scratch->duration <= 0 && fallback_duration > 0) scratch->duration = fallback_duration;
        av_packet_rescale_ts(scratch, encoder_tb, out_stream->time_base);
        scratch->stream_index = out_stream->index;
        ret = sink(scratch);
        av_packet_unref(scratch);
        if (ret < 0) return ret;
    }
}
