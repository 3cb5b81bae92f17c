// The converter's Steim-2 packer against the packing rules stated sample by
// sample (the Steim-2 reference packer of the test support, which packs the
// Steim-1 records of differences beyond 30 bits with the Steim-1
// reference): fed a block's first sample and then its stored differences of
// 8, 16 or 32 bits, as the record file feeds it, or sample by sample, it
// must give the same records, word for word, control codes, X0, Xn,
// encoding and record boundaries included. And the records of a run without
// such differences hold the very words libmseed's Steim-2 packer makes of
// the same samples.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "blocks/byte_order.h"
#include "steim/fast_instructions.h"
#include "steim/steim2_packer.h"
#include "steim/tests/packer_comparison.h"
#include "testsupport/mseed_packer.h"
#include "testsupport/reference_steim2.h"

namespace drumlin {
namespace {

using namespace packer_test;
using test::ReferenceSteim2Packer;

// The packer makes the words of stored differences in two ways: with the
// processor's bit extraction, where it has a fast one, and without. Both
// are held against the rules (the first where this processor has it).
void ExpectTheRecordsOfTheRules(const std::vector<InputBlock>& Blocks, const std::string& What) {
  bool& Fast = FastInstructions();
  const bool Here = Fast;
  for (const bool Extract : {false, true}) {
    if (Extract && !Here) continue;
    Fast = Extract;
    packer_test::ExpectTheRecordsOfTheRules<Steim2Packer, ReferenceSteim2Packer>(
        Blocks, What + (Extract ? ", bit extraction" : ", no bit extraction"));
  }
  Fast = Here;
}

TEST(Steim2FastPath, RandomStreamsGiveTheRecordsOfThePackingRules) {
  for (const auto& Each : kKinds)
    for (uint32_t Seed = 1; Seed <= 4; ++Seed)
      ExpectTheRecordsOfTheRules(RandomBlocks(Each.K, Seed, 60000),
                                 std::string(Each.Name) + ", seed " + std::to_string(Seed));
}

// A stream of blocks of BlockSize samples whose differences repeat Pattern.
std::vector<InputBlock> Repeated(const std::vector<int32_t>& Pattern, int BlockSize, int Blocks) {
  std::vector<InputBlock> Stream;
  uint32_t Value = 1000;
  for (int B = 0; B < Blocks; ++B) {
    InputBlock Block{{}, false};
    for (int I = 0; I < BlockSize; ++I) {
      const std::size_t At = static_cast<std::size_t>(B * BlockSize + I) % Pattern.size();
      Value += static_cast<uint32_t>(Pattern[At]);
      Block.Samples.push_back(static_cast<int32_t>(Value));
    }
    Stream.push_back(std::move(Block));
  }
  return Stream;
}

// Patterns whose words change layout at every turn, and steps beyond 30
// bits (a glitch up and down, a lasting step) at every place of a word and
// of a record, repeated across block ends and record boundaries.
TEST(Steim2FastPath, LayoutsAndStepsBeyond30BitsRunOnAcrossBlocksAndRecords) {
  constexpr int32_t kStep = 1 << 29;  // the first difference beyond 30 bits
  const std::vector<std::vector<int32_t>> Patterns = {
      {1, 2, 3, 4, 5, 6, 7, 20, 1, 2, 3, 4, 5, 40, 300, 1, 2, 16000, 70000, 1, 2, 3},
      {7, -8, 15, -16, 31, -32, 127, -128, 511, -512, 16383, -16384, 536870911, -536870912},
      {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, kStep},
      {1, kStep, -kStep, 1, 1, 1, 1, 1, 1, 1},
      {3, 3, 3, INT32_MIN, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
  };
  for (std::size_t P = 0; P < Patterns.size(); ++P)
    for (const int BlockSize : {1, 2, 6, 7, 8, 500, 999, 1000})
      ExpectTheRecordsOfTheRules(
          Repeated(Patterns[P], BlockSize, 8000 / BlockSize + 10),
          "pattern " + std::to_string(P) + ", blocks of " + std::to_string(BlockSize));
}

TEST(Steim2FastPath, HandPickedStreams) {
  // A record holds 943 words of seven samples for a constant signal:
  // 6601 samples.
  const std::vector<int32_t> PastBoundary(6602, -5);
  std::vector<int32_t> StepAtBoundary(6601, 0);  // the step opens the second record
  StepAtBoundary.push_back(INT32_MAX);
  StepAtBoundary.push_back(INT32_MAX);
  std::vector<int32_t> StepsInFlush = {0, 1, 2};  // the step among the last samples of a run
  StepsInFlush.push_back(1 << 30);
  std::vector<int32_t> Alternating;  // every second difference beyond 30 bits
  for (int I = 0; I < 9000; ++I) Alternating.push_back(I % 2 == 0 ? 0 : INT32_MIN);
  const struct {
    const char* Name;
    std::vector<InputBlock> Blocks;
  } Cases[] = {
      {"record boundary inside a block", {{PastBoundary, false}, {PastBoundary, false}}},
      {"step beyond 30 bits where a record starts", {{StepAtBoundary, false}}},
      {"step beyond 30 bits at a flush", {{StepsInFlush, false}, {{5, 6}, true}}},
      {"steps beyond 30 bits one after the other", {{Alternating, false}}},
      {"run opened by a block without samples", {{{}, false}, {PastBoundary, false}}},
      {"flushes at gaps between short blocks",
       {{{1, 2, 3}, false}, {{4}, true}, {{-5, 200, 7, 8, 9}, true}, {{10, 11}, false}}},
  };
  for (const auto& C : Cases) ExpectTheRecordsOfTheRules(C.Blocks, C.Name);

  const std::vector<PackedRecord> Records =
      packer_test::RuleRecords<ReferenceSteim2Packer>({{PastBoundary, false}}).Records;
  ASSERT_EQ(Records.size(), 2u);
  EXPECT_EQ(Records[0].SampleCount, 6601);
  EXPECT_EQ(Records[1].SampleCount, 1);
}

// The comparison itself sees a single sample changed and one more flush.
TEST(Steim2FastPath, ComparisonSeesPlantedFaults) {
  ExpectPlantedFaultsSeen<Steim2Packer, ReferenceSteim2Packer>(
      RandomBlocks(Kind::Steim2Widths, 99, 20000));
}

// Stretches of differences of one Steim-2 width each, 4 to 30 bits.
std::vector<InputBlock> WidthsWithin30Bits(uint32_t Seed, int Blocks) {
  static constexpr int32_t Widest[] = {7, 15, 31, 127, 511, 16383, 536870911};
  std::mt19937 Rng(Seed);
  auto Pick = [&](int32_t Lo, int32_t Hi) {
    return std::uniform_int_distribution<int32_t>(Lo, Hi)(Rng);
  };
  std::vector<InputBlock> Stream;
  uint32_t Value = 0;
  int Width = 0;
  for (int B = 0; B < Blocks; ++B) {
    InputBlock Block{{}, false};
    for (int I = Pick(1, 1000); I > 0; --I) {
      if (Pick(0, 40) == 0) Width = Pick(0, 6);
      Value += static_cast<uint32_t>(Pick(-Widest[Width] - 1, Widest[Width]));
      Block.Samples.push_back(static_cast<int32_t>(Value));
    }
    Stream.push_back(std::move(Block));
  }
  return Stream;
}

// Streams whose differences all fit 30 bits, packed as one run by the
// converter from stored differences and by libmseed's msr_pack: the data
// frames of every record are the same words.
TEST(Steim2FastPath, RecordsHoldTheWordsOfLibmseedsSteim2Packer) {
  const std::vector<std::vector<InputBlock>> Streams = {
      RandomBlocks(Kind::Quiet, 7, 50000), RandomBlocks(Kind::Edges8, 7, 50000),
      RandomBlocks(Kind::Mixed8And16, 7, 50000), RandomBlocks(Kind::Sizes16, 7, 50000),
      WidthsWithin30Bits(7, 100)};
  for (std::size_t K = 0; K < Streams.size(); ++K) {
    // One run, as libmseed packs one series: no gaps, and no jumps where
    // they were.
    std::vector<InputBlock> Blocks = Streams[K];
    std::vector<int32_t> Samples;
    uint32_t Shift = 0;
    for (InputBlock& Block : Blocks) {
      if (Block.GapBefore && !Block.Samples.empty() && !Samples.empty())
        Shift = static_cast<uint32_t>(Samples.back()) - static_cast<uint32_t>(Block.Samples[0]);
      Block.GapBefore = false;
      for (int32_t& V : Block.Samples) V = static_cast<int32_t>(static_cast<uint32_t>(V) + Shift);
      Samples.insert(Samples.end(), Block.Samples.begin(), Block.Samples.end());
    }
    const Packing Ours = RecordCollector<Steim2Packer>(kFeeds[1]).Pack(Blocks);
    const std::vector<std::string> Theirs = test::PackWithLibmseed(Samples, test::kLibmseedSteim2);
    ASSERT_EQ(Ours.Records.size(), Theirs.size()) << "stream " << K;
    for (std::size_t R = 0; R < Theirs.size(); ++R) {
      ASSERT_EQ(Ours.Records[R].Encoding, 11);
      const auto* Data = reinterpret_cast<const uint8_t*>(Theirs[R].data()) + 64;
      for (std::size_t W = 0; W < Ours.Records[R].Words.size(); ++W)
        ASSERT_EQ(Ours.Records[R].Words[W], LoadBe32(Data + 4 * W))
            << "stream " << K << ", record " << R << ", frame " << W / 16 << ", word " << W % 16;
    }
  }
}

}  // namespace
}  // namespace drumlin
