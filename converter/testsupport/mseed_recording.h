// Real recordings as YCF input: the samples of a miniSEED file, read with
// libmseed, written as the YCF blocks a digitiser would have made of them,
// for the benchmarks' realistic inputs and the tests on real data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "blocks/ycf_block.h"

namespace drumlin::test {

struct MseedTrace {
  std::string Stream;  // net.sta.loc.cha, as libmseed names it
  int64_t StartHpTime = 0;
  double SampleRate = 0;
  std::vector<int32_t> Samples;
};

struct MseedRecording {
  std::string Problem;  // why the file gives no recording; empty when it does
  std::vector<MseedTrace> Traces;
};

// The traces of a miniSEED file (contiguous series of one stream), in the
// order libmseed gives them; a Problem for a file libmseed cannot read and
// for samples that are not integers.
MseedRecording ReadMseedRecording(const std::string& Path);

struct YcfRecording {
  std::string Problem;  // why the recording cannot be written as YCF
  std::vector<YcfBlock> Blocks;
  int64_t Samples = 0;
};

// The recording's traces as YCF streams, one after the other, Copies times
// over: every trace a stream of its own (system RD01, stream the station's
// first four letters or digits and the channel's last letter), starting at
// the whole second at or before its first sample (a YCF block starts on a
// whole second or a coded fraction of one), in blocks each holding as many
// samples as the narrowest width of difference (8, 16 or 32 bits) can, as a
// digitiser stores them. Every copy lies a whole number of seconds after the
// one before, past its end. A Problem for a sample rate that YCF cannot code
// (a fractional one, or one above 255 samples per second other than 400,
// 500, 1000, 2000 and 4000).
YcfRecording YcfFromRecording(const MseedRecording& Recording, int Copies = 1);

}  // namespace drumlin::test
