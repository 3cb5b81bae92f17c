// The converter's Steim-1 packer against the packing rules stated sample by
// sample (the reference packer of the test support): fed a block's first
// sample and then its stored differences of 8, 16 or 32 bits, as the record
// file feeds it, or sample by sample, it must give the same records, word for
// word, control codes, X0, Xn and record boundaries included, on random and
// adversarial streams in blocks of random sizes, with runs opened by blocks
// without samples and flushes at gaps. Planted faults show that the
// comparison sees a single word that differs.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "steim/steim1_packer.h"
#include "steim/tests/packer_comparison.h"
#include "testsupport/reference_steim1.h"

namespace drumlin {
namespace {

using namespace packer_test;
using test::ReferenceSteim1Packer;

void ExpectTheRecordsOfTheRules(const std::vector<InputBlock>& Blocks, const std::string& What) {
  packer_test::ExpectTheRecordsOfTheRules<Steim1Packer, ReferenceSteim1Packer>(Blocks, What);
}

Packing RuleRecords(const std::vector<InputBlock>& Blocks) {
  return packer_test::RuleRecords<ReferenceSteim1Packer>(Blocks);
}

TEST(Steim1FastPath, RandomStreamsGiveTheRecordsOfThePackingRules) {
  for (const auto& Each : kKinds)
    for (uint32_t Seed = 1; Seed <= 6; ++Seed)
      ExpectTheRecordsOfTheRules(RandomBlocks(Each.K, Seed, 60000),
                                 std::string(Each.Name) + ", seed " + std::to_string(Seed));
}

// Size-class patterns that make the rules choose a word late (rule 2: a
// 32-bit difference second; rule 4: a wider one third or fourth), repeated
// so that the late words run on across block ends and record boundaries.
TEST(Steim1FastPath, WordsChosenLateRunOnAcrossBlocksAndRecords) {
  const std::vector<std::vector<int32_t>> Patterns = {
      {1, 100000},                    // 8 32 -> alone, alone
      {1, 2, 300, 4},                 // 8 8 16 8 -> pair, pair
      {1, 2, 3, 100000, 5, 6, 7, 8},  // 8 8 8 32 -> pair, then late singles
      {100000, 1, 300, -100000, 1, 2, 3, 4, 5},
  };
  for (std::size_t P = 0; P < Patterns.size(); ++P)
    for (const int BlockSize : {1, 2, 3, 5, 7, 500, 999}) {
      std::vector<InputBlock> Blocks;
      uint32_t Value = 0;
      for (int B = 0; B < 30; ++B) {
        InputBlock Block{{}, false};
        for (int I = 0; I < BlockSize; ++I) {
          const std::size_t At = static_cast<std::size_t>(B * BlockSize + I) % Patterns[P].size();
          Value += static_cast<uint32_t>(Patterns[P][At]);
          Block.Samples.push_back(static_cast<int32_t>(Value));
        }
        Blocks.push_back(std::move(Block));
      }
      ExpectTheRecordsOfTheRules(
          Blocks, "pattern " + std::to_string(P) + ", blocks of " + std::to_string(BlockSize));
    }
}

TEST(Steim1FastPath, HandPickedStreams) {
  std::vector<int32_t> Ramp(3000);
  for (std::size_t I = 0; I < Ramp.size(); ++I) Ramp[I] = static_cast<int32_t>(I % 256) - 128;
  std::vector<int32_t> AtMark(2000, INT32_MAX);  // every sample 2147483647
  std::vector<int32_t> Wrap;                     // steps of 127 across the 32-bit wrap-around
  for (uint32_t V = static_cast<uint32_t>(INT32_MAX) - 5000; Wrap.size() < 4000; V += 127)
    Wrap.push_back(static_cast<int32_t>(V));
  // A record holds 943 words, four samples each for a constant signal of
  // small values: 3772 samples. A block of 3773 ends one sample past the
  // first record boundary.
  std::vector<int32_t> PastBoundary(3773, 5);
  const struct {
    const char* Name;
    std::vector<InputBlock> Blocks;
  } Cases[] = {
      {"ramp in one block", {{Ramp, false}}},
      {"constant 2147483647", {{AtMark, false}}},
      {"wrap-around", {{Wrap, false}}},
      {"record boundary inside a block", {{PastBoundary, false}, {PastBoundary, false}}},
      {"run opened by a block without samples", {{{}, false}, {Ramp, false}}},
      {"gap after an empty block", {{Ramp, false}, {{}, true}, {AtMark, false}}},
      {"flushes at gaps between short blocks",
       {{{1, 2, 3}, false}, {{4}, true}, {{-5, 200, 7, 8, 9}, true}, {{10, 11}, false}}},
  };
  for (const auto& C : Cases) ExpectTheRecordsOfTheRules(C.Blocks, C.Name);

  // The boundary case does cross the boundary inside the first block.
  const std::vector<PackedRecord> Records = RuleRecords({{PastBoundary, false}}).Records;
  ASSERT_EQ(Records.size(), 2u);
  EXPECT_EQ(Records[0].SampleCount, 3772);
  EXPECT_EQ(Records[1].SampleCount, 1);
}

// The comparison itself sees a single sample changed and one more flush.
TEST(Steim1FastPath, ComparisonSeesPlantedFaults) {
  ExpectPlantedFaultsSeen<Steim1Packer, ReferenceSteim1Packer>(
      RandomBlocks(Kind::Mostly8, 99, 20000));
}

}  // namespace
}  // namespace drumlin
