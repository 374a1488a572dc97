// Handing an encoder's packets to the job's output: both re-encoders drain their
// encoder the same way.
#pragma once

#include <cstdint>
#include <functional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// Takes one encoded packet (its data may be taken; it is unreferenced afterwards) and
// returns a negative AVERROR when writing failed.
using PacketSink = std::function<int(AVPacket*)>;

// Sends frame (nullptr: end of stream) to encoder and hands every packet it gives back to
// sink, rescaled from encoder_tb to out_stream's time base with out_stream's index set.
// A packet without duration gets fallback_duration (encoder_tb ticks) when that is above 0.
int encode_to_sink(AVCodecContext* encoder, const AVFrame* frame, AVPacket* scratch,
                   AVRational encoder_tb, const AVStream* out_stream, int64_t fallback_duration,
                   const PacketSink& sink);
