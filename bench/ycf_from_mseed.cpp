// Writes the samples of a real recording as a YCF file for the benchmarks:
// the miniSEED file is read with libmseed and every trace written by our YCF
// writer as the blocks a digitiser would store (see
// testsupport/mseed_recording.h), Copies times over, one copy after the
// other in time.
//
//   ycf_from_mseed input.mseed output.YCF [copies]
//
// Prints the samples and blocks written; a recording that cannot be written
// as YCF (a sample rate YCF cannot code, samples that are not integers, a
// file that is not miniSEED) is refused with one line on standard error and
// exit status 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "testsupport/mseed_recording.h"
#include "testsupport/ycf_writer.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: ycf_from_mseed input.mseed output.YCF [copies]\n");
    return 2;
  }
  const int Copies = argc == 4 ? std::atoi(argv[3]) : 1;
  if (Copies < 1) {
    std::fprintf(stderr, "ycf_from_mseed: copies must be at least 1\n");
    return 2;
  }
  const drumlin::test::YcfRecording Made =
      drumlin::test::YcfFromRecording(drumlin::test::ReadMseedRecording(argv[1]), Copies);
  if (!Made.Problem.empty()) {
    std::fprintf(stderr, "ycf_from_mseed: %s: %s\n", argv[1], Made.Problem.c_str());
    return 1;
  }
  drumlin::WriteYcfFile(argv[2], Made.Blocks);
  std::printf("%lld samples in %zu blocks\n", static_cast<long long>(Made.Samples),
              Made.Blocks.size());
  return 0;
}
