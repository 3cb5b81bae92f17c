// Record packing speed, like for like: DRUMLIN's whole record path against
// libmseed's msr_pack, both making complete 4096-byte records of one
// encoding (Steim-1, or Steim-2 with "steim2"; frames, fixed header and
// blockette 1000, big-endian) from the same samples and handing every
// record on, timed side by side in one run.
//
// Our side is the record file as a conversion drives it: YCF blocks of the
// samples (made by our writer, as a file holds them), one run opened by
// InitHeader, AddBlockSamples for every block, Flush and Finish, the records
// written to /dev/null. libmseed's side gets the same samples as one array
// and writes each record it packs to /dev/null. The samples: the three
// synthetic kinds of the conversion benchmark, 20 million each, and, given
// YCF files (the realistic inputs), all of their samples, each file one run
// on either side. Prints samples per second of each side (median of the
// rounds), the time ratio ours / libmseed and how many times as fast ours
// is.
//
//   record_pack_bench [steim2] [file.YCF...]
#include <fcntl.h>
#include <libmseed.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench_series.h"
#include "records/seed_file.h"
#include "testsupport/base36.h"
#include "testsupport/mseed_packer.h"
#include "testsupport/reference_block.h"
#include "testsupport/ycf_writer.h"

using namespace drumlin;

namespace {

constexpr long kSamples = 20'000'000;
constexpr int kRounds = 5;

using bench::Series;

// The three kinds of data of the conversion benchmark, by the width of the
// differences of each block's worth of samples: quiet all 8-bit, mixed 4 of
// 5 stretches 8-bit and 1 of 5 16-bit, noisy a third each of 8, 16 and 32 bits.
struct Kind {
  const char* Name;
  int (*WidthCode)(long Stretch);  // 4, 2 or 1 differences per 4 bytes
};
const Kind kKinds[] = {
    {"quiet", [](long) { return 4; }},
    {"mixed", [](long S) { return S % 5 == 4 ? 2 : 4; }},
    {"noisy", [](long S) { return S % 3 == 0   ? 4
                                  : S % 3 == 1 ? 2
                                               : 1; }},
};

std::vector<int32_t> MakeSamples(const Kind& K) {
  std::vector<int32_t> Samples;
  Samples.reserve(kSamples);
  Series Random(12345);
  int32_t Value = 0;
  for (long Stretch = 0; static_cast<long>(Samples.size()) < kSamples; ++Stretch) {
    const int Code = K.WidthCode(Stretch);
    const int32_t Limit = Code == 4 ? 100 : Code == 2 ? 2000 : 3000000;
    for (int I = 0; I < Code * kMaxRecordCount && static_cast<long>(Samples.size()) < kSamples;
         ++I) {
      Samples.push_back(Value);
      // A step back towards zero far out keeps the series inside 32 bits.
      int32_t Step = Random.Next(Limit);
      if ((Value > 1000000000 && Step > 0) || (Value < -1000000000 && Step < 0)) Step = -Step;
      Value += Step;
    }
  }
  return Samples;
}

// One run of samples, as blocks for our side and as an array for libmseed's.
struct Input {
  std::vector<YcfBlock> Blocks;
  std::vector<int32_t> Samples;
};

// The usable data blocks of a YCF file and their samples.
Input ReadYcf(const std::string& Name) {
  Input In;
  std::ifstream File(Name, std::ios::binary);
  YcfBlock Block;
  while (File.read(reinterpret_cast<char*>(Block.Bytes), sizeof Block.Bytes)) {
    if (!IsUsableDataBlock(Block)) continue;
    int32_t Samples[test::kMaxBlockSamples];
    const int Count = test::RebuildBlockSamples(Block, Samples);
    if (Count == 0) continue;
    In.Blocks.push_back(Block);
    In.Samples.insert(In.Samples.end(), Samples, Samples + Count);
  }
  return In;
}

// Our record path over the blocks, as one run, into the file Name; its
// records.
long long PackOurs(const std::vector<YcfBlock>& Blocks, uint8_t Encoding,
                   const std::string& Name = "/dev/null") {
  TSEEDFile File(Name);
  File.InitHeader(Blocks.front(), Encoding);
  for (const YcfBlock& Block : Blocks) File.AddBlockSamples(Block);
  File.Flush();
  File.Finish();
  struct stat Written {};
  return Name != "/dev/null" && stat(Name.c_str(), &Written) == 0 ? Written.st_size / 4096 : 0;
}

struct Written {
  int Fd;
  int64_t Records = 0;
};

void WriteRecord(char* Record, int Length, void* Data) {
  auto* W = static_cast<Written*>(Data);
  if (write(W->Fd, Record, static_cast<std::size_t>(Length)) != Length) std::abort();
  ++W->Records;
}

// libmseed's packer over the samples; returns the number of records.
int64_t PackLibmseed(std::vector<int32_t>& Samples, int Fd, int8_t Encoding) {
  Written W{Fd};
  if (test::PackWithLibmseed(Samples, Encoding, WriteRecord, &W) !=
      static_cast<int64_t>(Samples.size()))
    std::abort();
  return W.Records;
}

template <typename F>
double Seconds(F&& Run) {
  const auto T0 = std::chrono::steady_clock::now();
  Run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
}

double Median(std::vector<double> Times) {
  std::sort(Times.begin(), Times.end());
  return Times[Times.size() / 2];
}

// Times both sides over the runs of one kind of data and prints the line.
void Compare(const char* Name, std::vector<Input>& Runs, bool Steim2, int Null,
             const std::string& Counted) {
  const uint8_t Ours = Steim2 ? kEncodingSteim2 : kEncodingSteim1;
  const int8_t Theirs = Steim2 ? DE_STEIM2 : DE_STEIM1;
  long long Samples = 0, OurRecords = 0;
  int64_t TheirRecords = 0;
  // One untimed round of each, ours into a file to count its records; then
  // the rounds, alternating which side goes first.
  for (Input& Run : Runs) {
    Samples += static_cast<long long>(Run.Samples.size());
    OurRecords += PackOurs(Run.Blocks, Ours, Counted);
    std::remove(Counted.c_str());
    TheirRecords += PackLibmseed(Run.Samples, Null, Theirs);
  }
  std::vector<double> OurTimes, TheirTimes;
  for (int R = 0; R < kRounds; ++R) {
    auto RunOurs = [&] {
      OurTimes.push_back(Seconds([&] {
        for (const Input& Run : Runs) PackOurs(Run.Blocks, Ours);
      }));
    };
    auto RunTheirs = [&] {
      TheirTimes.push_back(Seconds([&] {
        for (Input& Run : Runs) PackLibmseed(Run.Samples, Null, Theirs);
      }));
    };
    if (R % 2 == 0) {
      RunOurs();
      RunTheirs();
    } else {
      RunTheirs();
      RunOurs();
    }
  }
  const double O = Median(OurTimes), T = Median(TheirTimes);
  const double N = static_cast<double>(Samples);
  std::printf(
      "%s record packing, %-9s %9.1f Msamples: ours %6.1f Msamples/s, libmseed %6.1f "
      "Msamples/s, time ratio ours/libmseed %.2f, ours %.2f times as fast (records %lld / "
      "%lld)\n",
      Steim2 ? "Steim-2" : "Steim-1", Name, N / 1e6, N / O / 1e6, N / T / 1e6, O / T, T / O,
      OurRecords, static_cast<long long>(TheirRecords));
}

}  // namespace

int main(int argc, char** argv) {
  int First = 1;
  const bool Steim2 = argc > 1 && std::strcmp(argv[1], "steim2") == 0;
  if (Steim2) ++First;
  const int Null = open("/dev/null", O_WRONLY);
  if (Null < 0) return 1;
  const char* Tmp = std::getenv("TMPDIR");
  const std::string Counted = std::string(Tmp && *Tmp ? Tmp : "/tmp") + "/record_pack_bench." +
                              std::to_string(getpid()) + ".msd";
  for (const Kind& K : kKinds) {
    std::vector<Input> Runs(1);
    Runs[0].Samples = MakeSamples(K);
    Runs[0].Blocks = MakeStream({test::Base36Value("BN01"), test::Base36Value("BN01Z2"), 100, 0},
                                TimeCodeToUs(MakeTimeCode(12000, 0)), Runs[0].Samples);
    Compare(K.Name, Runs, Steim2, Null, Counted);
  }
  if (First < argc) {
    std::vector<Input> Runs;
    for (int A = First; A < argc; ++A) {
      Runs.push_back(ReadYcf(argv[A]));
      if (Runs.back().Blocks.empty()) Runs.pop_back();
    }
    if (!Runs.empty()) Compare("realistic", Runs, Steim2, Null, Counted);
  }
  close(Null);
  return 0;
}
