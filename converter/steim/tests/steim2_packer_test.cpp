// Packing rules of the Steim-2 frame packer, checked word by word: every
// word layout at the limits of its width, the 30-bit limit, record
// boundaries and the Steim-1 record of a difference beyond 30 bits.
#include "steim/steim2_packer.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "steim/tests/packer_comparison.h"

namespace drumlin {
namespace {

using packer_test::DataWords;
using packer_test::PackedWord;

// The samples of a run from its first difference, 0, and the given ones.
std::vector<int32_t> SamplesOf(const std::vector<int32_t>& Diffs, int32_t First = 1000) {
  std::vector<int32_t> Samples = {First};
  for (std::size_t I = 1; I < Diffs.size(); ++I)
    Samples.push_back(static_cast<int32_t>(static_cast<uint32_t>(Samples.back()) +
                                           static_cast<uint32_t>(Diffs[I])));
  return Samples;
}

struct LayoutCase {
  const char* Name;
  std::vector<int32_t> Diffs;       // the first, 0, is the run's own
  std::vector<PackedWord> Packed;   // once the seventh difference is queued
  std::vector<PackedWord> Flushed;  // then by a flush
};

TEST(Steim2Packer, WordLayoutsAtTheLimitsOfTheirWidths) {
  const LayoutCase Cases[] = {
      {"seven 4-bit, -8 to 7", {0, 7, -8, 1, -1, 3, -3}, {{3, 0x80781F3Du}}, {}},
      {"8 in seventh place: six 5-bit, -16 to 15",
       {0, 15, -16, 8, -9, 1, 8},
       {{3, 0x40F822E1u}},
       {{2, 0x40000008u}}},
      {"five 6-bit, -32 to 31, then two 15-bit at the flush",
       {0, 31, -32, 16, -17, 0, 0},
       {{3, 0x007E042Fu}},
       {{2, 0x80000000u}}},
      {"four 8-bit, -128 to 127, then three 10-bit at the flush",
       {0, 127, -128, 32, 1, 1, 1},
       {{1, 0x007F8020u}},
       {{2, 0xC0100401u}}},
      {"three 10-bit, -512 to 511, then four 8-bit at the flush",
       {0, 511, -512, 0, 0, 0, 0},
       {{2, 0xC007FE00u}},
       {{1, 0u}}},
      {"two 15-bit, 16383, then five 6-bit at the flush",
       {0, 16383, 0, 0, 0, 0, 0},
       {{2, 0x80003FFFu}},
       {{3, 0u}}},
      {"two 15-bit, -16384", {0, -16384, 0, 0, 0, 0, 0}, {{2, 0x80004000u}}, {{3, 0u}}},
      {"one 30-bit, 536870911",
       {0, 536870911, 0, 0, 0, 0, 0},
       {{2, 0x40000000u}},
       {{2, 0x5FFFFFFFu}, {3, 0u}}},
      {"one 30-bit, -536870912",
       {0, -536870912, 5, 5, 5, 5, 5},
       {{2, 0x40000000u}},
       {{2, 0x60000000u}, {3, 0x05145145u}}},
      {"a 16-bit difference: one 30-bit",
       {0, 16384, 0},
       {},
       {{2, 0x40000000u}, {2, 0x40004000u}, {2, 0x40000000u}}},
      {"the first sample of a run has difference 0", {0}, {}, {{2, 0x40000000u}}},
  };
  for (const LayoutCase& C : Cases) {
    const std::vector<int32_t> Samples = SamplesOf(C.Diffs);
    Steim2Packer Packer;
    Packer.StartRun(Samples.front(), true);
    for (int32_t V : Samples) EXPECT_FALSE(Packer.AddSample(V)) << C.Name;
    EXPECT_EQ(DataWords(Packer), C.Packed) << C.Name;
    while (Packer.DiffCount() > 0) EXPECT_FALSE(Packer.PackOneQueued()) << C.Name;
    std::vector<PackedWord> All = C.Packed;
    All.insert(All.end(), C.Flushed.begin(), C.Flushed.end());
    EXPECT_EQ(DataWords(Packer), All) << C.Name;
    EXPECT_EQ(Packer.SampleCount(), static_cast<int>(Samples.size())) << C.Name;
    EXPECT_EQ(Packer.Encoding(), 11) << C.Name;
    Packer.CloseRecord();
    EXPECT_EQ(static_cast<int32_t>(Packer.Word(0, 1)), Samples.front()) << C.Name;  // X0
    EXPECT_EQ(static_cast<int32_t>(Packer.Word(0, 2)), Samples.back()) << C.Name;   // Xn
  }
}

// One record of a run, as written.
struct Written {
  int Encoding;
  int Samples;
  int32_t X0, Xn;
  PackedWord First;  // its first data word
  bool operator==(const Written&) const = default;
};

// Packs the samples as one run, flushed at the end; the records written.
std::vector<Written> PackRun(const std::vector<int32_t>& Samples) {
  Steim2Packer Packer;
  std::vector<Written> Records;
  const auto Write = [&] {
    if (Packer.SampleCount() > 0) {
      const int Encoding = Packer.Encoding();
      Packer.CloseRecord();
      Records.push_back({Encoding, Packer.SampleCount(), static_cast<int32_t>(Packer.Word(0, 1)),
                         static_cast<int32_t>(Packer.Word(0, 2)), DataWords(Packer).front()});
    }
    Packer.StartNextRecord();
  };
  Packer.StartRun(Samples.front(), true);
  for (int32_t V : Samples)
    if (Packer.AddSample(V)) Write();
  while (Packer.DiffCount() > 0)
    if (Packer.PackOneQueued()) Write();
  Write();
  return Records;
}

TEST(Steim2Packer, RecordFillsAtItsLastWordAndTheNextStartsFromTheLastSample) {
  // 943 data words of seven 4-bit differences: 6601 samples a record. A
  // ramp of step 1: the second record's first difference is its first
  // sample less the last of the first record, 1, where Steim-1 would store
  // the sample itself.
  std::vector<int32_t> Ramp;
  for (int32_t V = 5000; V < 5000 + 6601 + 10; ++V) Ramp.push_back(V);
  const std::vector<Written> Records = PackRun(Ramp);
  const std::vector<Written> Expected = {
      {11, 6601, 5000, 5000 + 6600, {3, 0x80111111u}},  // 0, then 1 six times
      {11, 10, 5000 + 6601, 5000 + 6610, {3, 0x81111111u}},
  };
  EXPECT_EQ(Records, Expected);
}

TEST(Steim2Packer, RecordIsCompleteWhenItsLastWordIsPacked) {
  // A word is packed when seven differences are queued: of a constant
  // signal, seven at a time; of alternating steps of 30 bits, one at a time,
  // the last word of the record six samples after its difference.
  const struct {
    const char* Name;
    int32_t Step;  // added and taken off in turn
    int Fed, Samples, Queued;
  } Cases[] = {{"constant", 0, 6601, 6601, 0}, {"30-bit steps", 1 << 28, 949, 943, 6}};
  for (const auto& C : Cases) {
    Steim2Packer Packer;
    Packer.StartRun(0, true);
    int Fed = 0;
    bool Complete = false;
    while (!Complete && Fed < 10000) Complete = Packer.AddSample(Fed++ % 2 == 0 ? 0 : C.Step);
    EXPECT_TRUE(Complete) << C.Name;
    EXPECT_EQ(Fed, C.Fed) << C.Name;
    EXPECT_EQ(Packer.SampleCount(), C.Samples) << C.Name;
    EXPECT_EQ(Packer.DiffCount(), C.Queued) << C.Name;
  }
}

// The 30-bit limit: steps of 536870911 and -536870912 go into a 30-bit
// word each; the first steps past them open a Steim-1 record at their
// sample, after the Steim-2 record of the samples before. The Steim-1
// record takes its first sample's value as its first difference; once it
// is complete the records are Steim-2 again.
TEST(Steim2Packer, DifferenceBeyond30BitsIsWrittenInASteim1Record) {
  // Seven 4-bit zeros; the Steim-1 record of a constant of 32 bits holds
  // that value alone in its first word, then four zeros a word: 3769 samples.
  constexpr PackedWord kZeros = {3, 0x80000000u};
  const struct {
    const char* Name;
    int32_t Step;
    std::vector<Written> Records;
  } Cases[] = {
      {"536870911 fits", 536870911, {{11, 4100, 0, 536870911, kZeros}}},
      {"-536870912 fits", -536870912, {{11, 4100, 0, -536870912, kZeros}}},
      {"536870912 does not",
       536870912,
       {{11, 100, 0, 0, kZeros},
        {10, 3769, 536870912, 536870912, {3, 536870912u}},
        {11, 231, 536870912, 536870912, kZeros}}},
      {"-536870913 does not",
       -536870913,
       {{11, 100, 0, 0, kZeros},
        {10, 3769, -536870913, -536870913, {3, static_cast<uint32_t>(-536870913)}},
        {11, 231, -536870913, -536870913, kZeros}}},
  };
  for (const auto& C : Cases) {
    // 100 samples of 0, then 4000 at the step.
    std::vector<int32_t> Samples(100, 0);
    Samples.resize(4100, C.Step);
    EXPECT_EQ(PackRun(Samples), C.Records) << C.Name;
  }
}

}  // namespace
}  // namespace drumlin
