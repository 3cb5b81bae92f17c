// The converter's packers against the packing rules stated sample by sample
// (the reference packers of the test support): fed a block's first sample
// and then its stored differences of 8, 16 or 32 bits, as the record file
// feeds it, or sample by sample, a packer must give the records of its
// reference, word for word, control codes, X0, Xn, encoding and record
// boundaries included. The streams: random ones of several kinds in blocks
// of random sizes, with runs opened by blocks without samples and flushes
// at gaps.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "blocks/byte_order.h"

namespace drumlin::packer_test {

struct PackedRecord {
  std::vector<uint32_t> Words;  // all 63 frames, X0 and Xn included
  int SampleCount;
  int Encoding;  // blockette 1000's encoding format
  bool operator==(const PackedRecord&) const = default;
};

// What a packer made of a stream: its records, and after each block the
// number of differences still queued (which the rules fix as well: it
// decides what a flush or a record boundary does with them).
struct Packing {
  std::vector<PackedRecord> Records;
  std::vector<int> Queued;
};

// One block of input: its samples, and whether a gap comes before it (flush
// and new run).
struct InputBlock {
  std::vector<int32_t> Samples;
  bool GapBefore;
};

// How the converter's packer is fed: sample by sample, or each block's
// first sample and then its differences stored in fields of at least
// MinWidth bytes (1, 2 or 4), wider where a difference needs it.
struct Feed {
  bool Differences;
  int MinWidth;
  const char* Name;
};

inline constexpr Feed kFeeds[] = {{false, 0, "sample by sample"},
                                  {true, 1, "narrowest differences"},
                                  {true, 2, "differences of 16 bits or more"},
                                  {true, 4, "differences of 32 bits"}};

// The converter's packers take stored differences and keep their frames as
// they stand in the file; the references take samples and keep native words.
template <typename Packer>
constexpr bool kIsConverterPacker = requires(Packer P, const uint8_t* Data, int Used) {
  P.template AddDifferences<int8_t>(Data, 1, Used);
};

// Packs the blocks the way the record file does and returns every record
// written; Packer is a converter's or a reference packer.
template <typename Packer>
class RecordCollector {
 public:
  explicit RecordCollector(Feed How) : How_(How) {}

  Packing Pack(const std::vector<InputBlock>& Blocks) {
    bool NeedRun = true;
    for (const InputBlock& Block : Blocks) {
      if (Block.GapBefore && !NeedRun) {
        Flush();
        NeedRun = true;
      }
      if (NeedRun) {
        // A block without samples opens a run whose first sample is unknown.
        Packer_.StartRun(Block.Samples.empty() ? 0 : Block.Samples[0], !Block.Samples.empty());
        NeedRun = false;
      }
      bool Taken = false;
      if constexpr (kIsConverterPacker<Packer>) {
        if (How_.Differences) {
          AddAsDifferences(Block.Samples);
          Taken = true;
        }
      }
      if (!Taken)
        for (int32_t V : Block.Samples)
          if (Packer_.AddSample(V)) Write();
      Queued_.push_back(Packer_.DiffCount());
    }
    if (!NeedRun) Flush();
    return {Records_, Queued_};
  }

 private:
  template <typename Field>
  void AddFields(const std::vector<int32_t>& Diffs) {
    // Big-endian fields, as a block stores them.
    std::vector<uint8_t> Bytes(Diffs.size() * sizeof(Field));
    for (std::size_t I = 0; I < Diffs.size(); ++I)
      for (std::size_t K = 0; K < sizeof(Field); ++K)
        Bytes[I * sizeof(Field) + K] =
            static_cast<uint8_t>(static_cast<uint32_t>(Diffs[I]) >> (8 * (sizeof(Field) - 1 - K)));
    const uint8_t* Next = Bytes.data();
    int Left = static_cast<int>(Diffs.size());
    while (Left > 0) {
      int Used = -1;
      const bool Complete = Packer_.template AddDifferences<Field>(Next, Left, Used);
      ASSERT_GT(Used, 0);
      ASSERT_LE(Used, Left);
      if (!Complete) {
        ASSERT_EQ(Used, Left);
      }
      if (Complete) Write();
      Next += static_cast<std::size_t>(Used) * sizeof(Field);
      Left -= Used;
    }
  }

  void AddAsDifferences(const std::vector<int32_t>& Samples) {
    if (Samples.empty()) return;
    if (Packer_.AddSample(Samples[0])) Write();
    std::vector<int32_t> Diffs;
    int Width = How_.MinWidth;
    for (std::size_t I = 1; I < Samples.size(); ++I) {
      const int32_t D = static_cast<int32_t>(static_cast<uint32_t>(Samples[I]) -
                                             static_cast<uint32_t>(Samples[I - 1]));
      Diffs.push_back(D);
      Width = std::max(Width, D >= -128 && D <= 127 ? 1 : D >= -32768 && D <= 32767 ? 2 : 4);
    }
    if (Width == 1)
      AddFields<int8_t>(Diffs);
    else if (Width == 2)
      AddFields<int16_t>(Diffs);
    else
      AddFields<int32_t>(Diffs);
  }

  void Flush() {
    if (Packer_.SampleCount() + Packer_.DiffCount() == 0) return;
    while (Packer_.DiffCount() > 0)
      if (Packer_.PackOneQueued()) Write();
    Write();
  }

  void Write() {
    if (Packer_.SampleCount() > 0) {
      const int Encoding = Packer_.Encoding();
      Packer_.CloseRecord();
      PackedRecord Record{std::vector<uint32_t>(), Packer_.SampleCount(), Encoding};
      for (int F = 0; F < 63; ++F)
        for (int W = 0; W < 16; ++W) {
          const uint32_t Word = Packer_.Frames()[F][W];
          Record.Words.push_back(kIsConverterPacker<Packer> ? BigEndian32(Word) : Word);
        }
      Records_.push_back(std::move(Record));
    }
    Packer_.StartNextRecord();
  }

  Feed How_;
  Packer Packer_;
  std::vector<PackedRecord> Records_;
  std::vector<int> Queued_;
};

// The first place where two packings differ, or an empty text.
inline std::string FirstDifference(const Packing& GotPacking, const Packing& RulesPacking) {
  const std::vector<PackedRecord>& Got = GotPacking.Records;
  const std::vector<PackedRecord>& Rules = RulesPacking.Records;
  if (Got.size() != Rules.size())
    return std::to_string(Got.size()) + " records where the rules make " +
           std::to_string(Rules.size());
  for (std::size_t R = 0; R < Rules.size(); ++R) {
    if (Got[R].SampleCount != Rules[R].SampleCount)
      return "record " + std::to_string(R) + ": " + std::to_string(Got[R].SampleCount) +
             " samples where the rules pack " + std::to_string(Rules[R].SampleCount);
    if (Got[R].Encoding != Rules[R].Encoding)
      return "record " + std::to_string(R) + ": encoding " + std::to_string(Got[R].Encoding) +
             " where the rules give " + std::to_string(Rules[R].Encoding);
    for (std::size_t W = 0; W < Rules[R].Words.size(); ++W)
      if (Got[R].Words[W] != Rules[R].Words[W])
        return "record " + std::to_string(R) + ", frame " + std::to_string(W / 16) + ", word " +
               std::to_string(W % 16);
  }
  for (std::size_t B = 0; B < RulesPacking.Queued.size(); ++B)
    if (GotPacking.Queued[B] != RulesPacking.Queued[B])
      return "after block " + std::to_string(B) + ": " + std::to_string(GotPacking.Queued[B]) +
             " differences queued where the rules keep " + std::to_string(RulesPacking.Queued[B]);
  return "";
}

template <typename Reference>
Packing RuleRecords(const std::vector<InputBlock>& Blocks) {
  return RecordCollector<Reference>(kFeeds[0]).Pack(Blocks);
}

// Every way of feeding the converter's packer gives the reference's records.
template <typename Converter, typename Reference>
void ExpectTheRecordsOfTheRules(const std::vector<InputBlock>& Blocks, const std::string& What) {
  const Packing Rules = RuleRecords<Reference>(Blocks);
  for (const Feed& How : kFeeds)
    EXPECT_EQ(FirstDifference(RecordCollector<Converter>(How).Pack(Blocks), Rules), "")
        << What << ", " << How.Name;
}

// The comparison itself: Blocks changed in one sample, or packed with one
// more flush, must be seen to differ from the rules' records.
template <typename Converter, typename Reference>
void ExpectPlantedFaultsSeen(const std::vector<InputBlock>& Blocks) {
  const Packing Rules = RuleRecords<Reference>(Blocks);
  ASSERT_EQ(FirstDifference(RecordCollector<Converter>(kFeeds[1]).Pack(Blocks), Rules), "");

  std::vector<InputBlock> OneSample = Blocks;
  for (InputBlock& Block : OneSample)
    if (Block.Samples.size() > 500) {
      Block.Samples[300] += 1;  // one difference up, the next one down
      break;
    }
  EXPECT_NE(FirstDifference(RecordCollector<Converter>(kFeeds[1]).Pack(OneSample), Rules), "");

  std::vector<InputBlock> OneFlush = Blocks;
  std::size_t Middle = OneFlush.size() / 2;
  while (OneFlush[Middle].GapBefore || OneFlush[Middle].Samples.empty()) ++Middle;
  OneFlush[Middle].GapBefore = true;
  for (const Feed& How : kFeeds)
    EXPECT_NE(FirstDifference(RecordCollector<Converter>(How).Pack(OneFlush), Rules), "")
        << How.Name;
}

// The data words of a packer's current record in the order they were
// filled (frame 0 words 3 to 15, then words 1 to 15 of each further
// frame), up to the first word whose code is still 00, each with its code.
struct PackedWord {
  uint32_t Code;
  uint32_t Word;
  bool operator==(const PackedWord&) const = default;
};

template <typename Packer>
std::vector<PackedWord> DataWords(const Packer& P) {
  std::vector<PackedWord> Words;
  for (int F = 0; F < Packer::kFrameCount; ++F)
    for (int W = F == 0 ? 3 : 1; W < Packer::kWordsPerFrame; ++W) {
      const uint32_t Code = P.Word(F, 0) >> (2 * (15 - W)) & 3u;
      if (Code == 0) return Words;
      Words.push_back({Code, P.Word(F, W)});
    }
  return Words;
}

// Kinds of difference streams, each stressing other word choices.
enum class Kind {
  Quiet,
  Edges8,
  Mostly8,
  Mixed8And16,
  Sizes16,
  Mostly32,
  Sizes32,
  Extremes,
  Steim2Edges,
  Steim2Widths,
  Runs8,
  Runs16,
  Runs30
};

inline constexpr struct {
  Kind K;
  const char* Name;
} kKinds[] = {{Kind::Quiet, "quiet"},
              {Kind::Edges8, "8-bit edges"},
              {Kind::Mostly8, "mostly 8-bit"},
              {Kind::Mixed8And16, "8 and 16 bits"},
              {Kind::Sizes16, "16-bit"},
              {Kind::Mostly32, "mostly 32-bit"},
              {Kind::Sizes32, "32-bit"},
              {Kind::Extremes, "extremes"},
              {Kind::Steim2Edges, "Steim-2 layout edges"},
              {Kind::Steim2Widths, "every Steim-2 width"},
              {Kind::Runs8, "long runs of four 8-bit differences a word"},
              {Kind::Runs16, "long runs of two 15-bit differences a word"},
              {Kind::Runs30, "long runs of one 30-bit difference a word"}};

// The next difference of a stream of kind K; Width is the stream's own
// state, the width of its present stretch (Steim2Widths).
inline int32_t NextDifference(Kind K, std::mt19937& Rng, int& Width) {
  auto Pick = [&](int32_t Lo, int32_t Hi) {
    return std::uniform_int_distribution<int32_t>(Lo, Hi)(Rng);
  };
  // The largest difference of each Steim-2 width: 4, 5, 6, 8, 10, 15 and 30
  // bits, then the largest of all.
  static constexpr int32_t Widest[] = {7, 15, 31, 127, 511, 16383, 536870911, INT32_MAX};
  switch (K) {
    case Kind::Quiet: return Pick(-3, 3);
    case Kind::Edges8: {  // 8-bit limits and the first values past them
      static constexpr int32_t Edges[] = {-128, 127, -129, 128, 0, -1};
      return Edges[Pick(0, Pick(0, 9) == 0 ? 5 : 1)];
    }
    case Kind::Mostly8: {
      const int32_t Roll = Pick(0, 99);
      if (Roll < 90) return Pick(-128, 127);
      if (Roll < 97) return Pick(-32768, 32767);
      return Pick(INT32_MIN, INT32_MAX);
    }
    case Kind::Mixed8And16:  // pairs chosen late by the fourth difference
      return Pick(0, 3) == 0 ? Pick(-32768, 32767) : Pick(-128, 127);
    case Kind::Sizes16: return Pick(-32768, 32767);
    case Kind::Mostly32: {  // runs of 32-bit words broken by narrower ones, some late
      const int32_t Roll = Pick(0, 99);
      if (Roll < 85) return Pick(INT32_MIN, INT32_MAX);
      if (Roll < 95) return Pick(-32768, 32767);
      return Pick(-128, 127);
    }
    case Kind::Sizes32: return Pick(INT32_MIN, INT32_MAX);
    case Kind::Extremes: {  // wrap-around and the X0 mark value as samples
      static constexpr int32_t Jumps[] = {INT32_MAX, INT32_MIN, 1, -1, 127, -128};
      return Jumps[Pick(0, 5)];
    }
    case Kind::Steim2Edges: {  // each width's limits and the first values past them,
      // mostly of one width for a while, beyond 30 bits rarely
      const int W = Pick(0, 40) == 0 ? 6 + Pick(0, 1) : Pick(0, 5);
      const int32_t Edge = Widest[W];
      switch (Pick(0, 3)) {
        case 0: return Edge;
        case 1: return -Edge - 1;
        case 2: return Edge == INT32_MAX ? INT32_MIN : Edge + 1;
        default: return Edge == INT32_MAX ? INT32_MAX - 1 : -Edge - 2;
      }
    }
    case Kind::Steim2Widths: {  // runs of one width, now and then a wider one
      if (Pick(0, 30) == 0) Width = Pick(0, 6);
      const int W = Pick(0, 200) == 0 ? Pick(0, 7) : Width;
      return Pick(-Widest[W] - 1, Widest[W]);
    }
    // Data that packs into long runs of words of one layout, as the
    // benchmark's (8-bit differences up to 100, 16-bit up to 2000, 32-bit
    // up to 3000000), broken by a denser word where a few small
    // differences come together (Width counts them down) and, in 32 bits,
    // now and then by a step beyond 30 bits.
    case Kind::Runs8:
    case Kind::Runs16:
    case Kind::Runs30: {
      if (Width > 0) return --Width, Pick(-3, 3);
      if (Pick(0, 2000) == 0) Width = Pick(1, 9);
      if (K == Kind::Runs30 && Pick(0, 20000) == 0) return Pick(0, 1) ? INT32_MAX : INT32_MIN;
      const int32_t Limit = K == Kind::Runs8 ? 100 : K == Kind::Runs16 ? 2000 : 3000000;
      return Pick(-Limit, Limit);
    }
  }
  return 0;
}

inline std::vector<InputBlock> RandomBlocks(Kind K, uint32_t Seed, int TotalSamples) {
  std::mt19937 Rng(Seed);
  std::vector<InputBlock> Blocks;
  uint32_t Value =
      K == Kind::Extremes ? static_cast<uint32_t>(INT32_MAX) - 2 : static_cast<uint32_t>(Rng());
  int Made = 0;
  int Width = 0;
  while (Made < TotalSamples) {
    InputBlock Block;
    const int Roll = std::uniform_int_distribution<int>(0, 19)(Rng);
    Block.GapBefore = Roll == 0;
    // Sizes of real blocks (up to 1000 samples), some empty.
    const int Count = Roll == 1 ? 0 : std::uniform_int_distribution<int>(1, 1000)(Rng);
    if (Block.GapBefore) Value = static_cast<uint32_t>(Rng());
    for (int I = 0; I < Count; ++I) {
      Value += static_cast<uint32_t>(NextDifference(K, Rng, Width));
      Block.Samples.push_back(static_cast<int32_t>(Value));
    }
    Made += Count;
    Blocks.push_back(std::move(Block));
  }
  return Blocks;
}

}  // namespace drumlin::packer_test
