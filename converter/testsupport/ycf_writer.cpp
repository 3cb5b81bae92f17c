/*
 * Builds YCF blocks in memory for tests: HeaderBlock fills the header fields, MakeRawBlock writes
 * the first value, differences and last value as given, and MakeDataBlock checks a sample series
 * and derives those differences. MakeStream cuts a series into data blocks, choosing for each the
 * difference width that packs the most samples and a start SetBlockStart can code; WriteYcfFile
 * writes blocks back to back.
 */
#include "testsupport/ycf_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace drumlin {
namespace {

void PutBigEndian32(YcfBlock& Block, std::size_t Offset, uint32_t Value) {
  StoreBe32(Block.Bytes + Offset, Value);
}

void PutBigEndian16(YcfBlock& Block, std::size_t Offset, uint16_t Value) {
  StoreBe16(Block.Bytes + Offset, Value);
}

YcfBlock HeaderBlock(const YcfHeaderSpec& Header, uint8_t Records) {
  YcfBlock Block{};
  PutBigEndian32(Block, kSystemIdOffset, Header.SystemId);
  PutBigEndian32(Block, kStreamIdOffset, Header.StreamId);
  PutBigEndian32(Block, kTimeCodeOffset, Header.TimeCode);
  Block.Bytes[kByte12Offset] = Header.Byte12;
  Block.Bytes[kSampleRateCodeOffset] = Header.RateCode;
  // The fraction numerator shares this byte with the compression code, which is masked to its own
  // bits.
  Block.Bytes[kCompressionByteOffset] = static_cast<uint8_t>(
      (Header.FracNumerator << kFracNumeratorShift) | (Header.Compression & kCompressionCodeMask));
  Block.Bytes[kRecordCountOffset] = Records;
  return Block;
}

int64_t WidthLimit(int Code) {
  // Code is the number of differences in a record's four bytes (4 one-byte, 2 two-byte, otherwise
  // one four-byte), and the limit is the largest signed value of that width.
  return Code == 4 ? 127 : Code == 2 ? 32767 : std::numeric_limits<int32_t>::max();
}

// The number of samples, at most Limit, from the first on whose
// differences all fit the width of Code.
std::size_t FittingPrefix(std::span<const int32_t> Samples, std::size_t Limit, int Code) {
  const int64_t Width = WidthLimit(Code);
  // K starts at 1 because the first sample has no difference; steps are taken in int64_t so any
  // int32_t swing is tested. Samples 0, 100, 300 under code 4 give 2, since 200 is past 127.
  std::size_t K = 1;
  for (; K < Limit; ++K) {
    const int64_t Step = static_cast<int64_t>(Samples[K]) - Samples[K - 1];
    if (Step > Width || Step < -Width - 1) break;
  }
  return std::min(K, Limit);
}

// Differences of Samples[1..Count-1] all fit the width of Code.
bool DifferencesFit(std::span<const int32_t> Samples, std::size_t Count, int Code) {
  return FittingPrefix(Samples, Count, Code) == Count;
}

bool StartIsExpressible(uint8_t RateCode, UsTime Start) {
  YcfHeaderSpec Probe;
  Probe.RateCode = RateCode;
  try {
    SetBlockStart(Probe, Start);
    return true;
  } catch (const std::invalid_argument&) {
    return false;
  }
}

int64_t DurationOf(std::size_t Samples, uint8_t RateCode) {
  return static_cast<int64_t>(Samples) * kUsPerSecond / SampleRate(RateCode);
}

}  // namespace

void SetBlockStart(YcfHeaderSpec& Header, UsTime Start) {
  const int64_t Rate = SampleRate(Header.RateCode);
  const int64_t Step = FractionStepNumerator(Rate);
  const int MaxNumerator = Rate == 0 ? 0 : 15;
  for (int Numerator = 0; Numerator <= MaxNumerator; ++Numerator) {
    // Each numerator moves the start back by that many fraction steps; the first leaving a whole,
    // nonnegative number of seconds after the time code's zero is used, and a rate of 0 allows
    // whole seconds only.
    const int64_t Offset = Rate == 0 ? 0 : Numerator * kUsPerSecond * Step / Rate;
    const int64_t Whole = Start - Offset - TimeCodeToUs(0);
    if (Whole < 0 || Whole % kUsPerSecond != 0) continue;
    const int64_t Seconds = Whole / kUsPerSecond;
    const int64_t Day = Seconds / kSecondsPerDay;
    // The day count must not exceed 0x7FFF.
    if (Day > 0x7FFF) break;
    Header.TimeCode =
        MakeTimeCode(static_cast<uint32_t>(Day), static_cast<uint32_t>(Seconds % kSecondsPerDay));
    Header.FracNumerator = static_cast<uint8_t>(Numerator);
    return;
  }
  throw std::invalid_argument("block start not expressible by a time code");
}

YcfBlock MakeDataBlock(const YcfHeaderSpec& Header, std::span<const int32_t> Samples) {
  const uint8_t Code = Header.Compression;
  if (!IsUsableCompressionCode(Code)) throw std::invalid_argument("compression code");
  if (Samples.empty() || Samples.size() % Code != 0 || Samples.size() / Code > kMaxRecordCount)
    throw std::invalid_argument("sample count does not fill whole records");
  if (!DifferencesFit(Samples, Samples.size(), Code))
    throw std::invalid_argument("difference too wide for the compression code");
  // Differences[0] stays 0; after the width check every difference fits int32_t, so the casts keep
  // its value.
  std::vector<int32_t> Differences(Samples.size(), 0);
  for (std::size_t K = 1; K < Samples.size(); ++K)
    Differences[K] = static_cast<int32_t>(static_cast<int64_t>(Samples[K]) - Samples[K - 1]);
  return MakeRawBlock(Header, static_cast<uint8_t>(Samples.size() / Code), Samples.front(),
                      Differences, Samples.back());
}

YcfBlock MakeRawBlock(const YcfHeaderSpec& Header, uint8_t RecordCount, int32_t FirstValue,
                      std::span<const int32_t> Differences, int32_t LastValue) {
  YcfBlock Block = HeaderBlock(Header, RecordCount);
  PutBigEndian32(Block, kFirstValueOffset, static_cast<uint32_t>(FirstValue));
  // Nothing is checked here: the count byte is written as given, at most kMaxRecordCount records
  // are filled, missing differences stay zero and surplus ones are dropped.
  const std::size_t Records = std::min<std::size_t>(RecordCount, kMaxRecordCount);
  const int Code = Header.Compression & kCompressionCodeMask;
  const std::size_t Width = Code == 2 ? 2 : Code == 4 ? 1 : 4;
  const std::size_t Capacity = std::min<std::size_t>(Records * 4 / Width, Differences.size());
  for (std::size_t I = 0; I < Capacity; ++I) {
    const std::size_t Offset = kDataOffset + Width * I;
    const auto Value = static_cast<uint32_t>(Differences[I]);
    if (Width == 4)
      PutBigEndian32(Block, Offset, Value);
    else if (Width == 2)
      PutBigEndian16(Block, Offset, static_cast<uint16_t>(Value));
    else
      Block.Bytes[Offset] = static_cast<uint8_t>(Value);
  }
  // The last value sits right after the record area: with 3 records it is at kDataOffset + 12.
  PutBigEndian32(Block, kDataOffset + 4 * Records, static_cast<uint32_t>(LastValue));
  return Block;
}

YcfBlock MakeStatusBlock(uint32_t SystemId, uint32_t StreamId, uint32_t TimeCode, uint8_t Fill) {
  YcfBlock Block;
  std::memset(Block.Bytes, Fill, kYcfBlockSize);
  PutBigEndian32(Block, kSystemIdOffset, SystemId);
  PutBigEndian32(Block, kStreamIdOffset, StreamId);
  PutBigEndian32(Block, kTimeCodeOffset, TimeCode);
  // The rate code byte is zero whatever Fill is.
  Block.Bytes[kSampleRateCodeOffset] = 0;
  return Block;
}

std::vector<YcfBlock> MakeStream(const YcfStreamSpec& Stream, UsTime Start,
                                 std::span<const int32_t> Samples) {
  // A rate is required because block durations divide by it.
  if (SampleRate(Stream.RateCode) == 0) throw std::invalid_argument("stream needs a rate");
  std::vector<YcfBlock> Blocks;
  UsTime BlockTime = Start;
  std::size_t Done = 0;
  while (Done < Samples.size()) {
    const std::span<const int32_t> Rest = Samples.subspan(Done);
    std::size_t BestCount = 0;
    int BestCode = 0;
    for (const std::size_t Code : {std::size_t{4}, std::size_t{2}, std::size_t{1}}) {
      std::size_t Count =
          std::min<std::size_t>(Rest.size() - Rest.size() % Code, Code * kMaxRecordCount);
      // As many whole records as the differences fit, then fewer until,
      // unless the series ends here, the next block's start can be expressed.
      Count = std::min(Count, FittingPrefix(Rest, Count, static_cast<int>(Code)) / Code * Code);
      while (Count > 0 && Count < Rest.size() &&
             !StartIsExpressible(Stream.RateCode, BlockTime + DurationOf(Count, Stream.RateCode)))
        Count -= Code;
      // Ties keep the earlier code: 10 samples all within 8 bits give 8 under code 4 and 10 under
      // codes 2 and 1, so code 2 takes all ten.
      if (Count > BestCount) {
        BestCount = Count;
        BestCode = static_cast<int>(Code);
      }
    }
    // Zero means no code left a block whose end, when samples follow it, can be coded as the next
    // block's start.
    if (BestCount == 0) throw std::invalid_argument("series cannot be split into blocks");
    YcfHeaderSpec Header;
    Header.SystemId = Stream.SystemId;
    Header.StreamId = Stream.StreamId;
    Header.Byte12 = Stream.Byte12;
    Header.RateCode = Stream.RateCode;
    Header.Compression = static_cast<uint8_t>(BestCode);
    SetBlockStart(Header, BlockTime);
    Blocks.push_back(MakeDataBlock(Header, Rest.first(BestCount)));
    // Block times advance by the same truncated durations the expressibility check used, so the
    // next SetBlockStart finds a coding.
    BlockTime += DurationOf(BestCount, Stream.RateCode);
    Done += BestCount;
  }
  return Blocks;
}

void WriteYcfFile(const std::string& Path, std::span<const YcfBlock> Blocks) {
  std::ofstream File(Path, std::ios::binary | std::ios::trunc);
  for (const YcfBlock& Block : Blocks)
    File.write(reinterpret_cast<const char*>(Block.Bytes), kYcfBlockSize);
  // A file that did not open also fails here, since writes to a failed stream leave it failed.
  if (!File.flush()) throw std::runtime_error("cannot write " + Path);
}

}  // namespace drumlin
