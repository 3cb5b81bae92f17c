#include "archive/record_samples.h"

#include "blocks/byte_order.h"
#include "records/record_header.h"

namespace drumlin {

namespace {

constexpr uint8_t kEncodingSteim2Frames = 11;
constexpr int kWordsPerFrame = 16;
constexpr std::size_t kFrameLength = kWordsPerFrame * 4;

// Where blockette 1000 lies in the record, following the chain of
// blockettes from the header's first; 0 when it has none.
std::size_t Blockette1000At(const uint8_t* Record) {
  std::size_t At = LoadBe16(Record + offsetof(RecordHeader, BlocketteOffset));
  // Every blockette lies after the fixed header and before the next, so a
  // chain that loops or leaves the record ends the search.
  for (std::size_t Before = 0; At > Before && At + 8 <= kRecordLength;) {
    if (LoadBe16(Record + At) == kBlockette1000) return At;
    Before = At;
    At = LoadBe16(Record + At + 2);
  }
  return 0;
}

// Sign-extends the Bits low bits of Value.
int32_t SignExtended(uint32_t Value, int Bits) {
  const uint32_t Sign = uint32_t{1} << (Bits - 1);
  Value &= (Sign << 1) - 1;
  return static_cast<int32_t>((Value ^ Sign) - Sign);
}

// The differences of one data word with control code Code, in time order,
// into Differences; their number, or -1 for a code the encoding lacks.
int WordDifferences(uint32_t Word, uint32_t Code, bool Steim2, int32_t (&Differences)[7]) {
  int Count = 0, Bits = 0;
  if (Code == 1) {
    Count = 4, Bits = 8;
  } else if (!Steim2) {
    if (Code == 2) Count = 2, Bits = 16;
    if (Code == 3) Count = 1, Bits = 32;
  } else {
    const uint32_t Kind = Word >> 30;
    if (Code == 2 && Kind == 1) Count = 1, Bits = 30;
    if (Code == 2 && Kind == 2) Count = 2, Bits = 15;
    if (Code == 2 && Kind == 3) Count = 3, Bits = 10;
    if (Code == 3 && Kind == 0) Count = 5, Bits = 6;
    if (Code == 3 && Kind == 1) Count = 6, Bits = 5;
    if (Code == 3 && Kind == 2) Count = 7, Bits = 4;
  }
  if (Count == 0) return -1;
  for (int I = 0; I < Count; ++I)
    Differences[I] = Bits == 32 ? static_cast<int32_t>(Word)
                                : SignExtended(Word >> (Bits * (Count - 1 - I)), Bits);
  return Count;
}

}  // namespace

int EncodingOf(const uint8_t* Record) {
  const std::size_t Blockette = Blockette1000At(Record);
  return Blockette == 0 ? -1 : Record[Blockette + 4];
}

bool DecodeSamples(const uint8_t* Record, std::vector<int32_t>& Samples) {
  Samples.clear();
  const std::size_t Blockette = Blockette1000At(Record);
  if (Blockette == 0) return false;
  const uint8_t Encoding = Record[Blockette + 4];
  const bool Steim2 = Encoding == kEncodingSteim2Frames;
  if ((Encoding != kEncodingSteim1 && !Steim2) || Record[Blockette + 5] != kWordOrderBigEndian)
    return false;
  const std::size_t Count = LoadBe16(Record + offsetof(RecordHeader, SampleCount));
  const std::size_t DataAt = LoadBe16(Record + offsetof(RecordHeader, DataOffset));
  if (Count == 0 || DataAt < kRecordHeaderLength || DataAt >= kRecordLength) return Count == 0;

  Samples.reserve(Count);
  const uint8_t* Frames = Record + DataAt;
  const std::size_t FrameCount = (kRecordLength - DataAt) / kFrameLength;
  const int32_t First = static_cast<int32_t>(LoadBe32(Frames + 4));
  const int32_t Last = static_cast<int32_t>(LoadBe32(Frames + 8));
  uint32_t Value = static_cast<uint32_t>(First);
  bool FirstDifference = true;
  for (std::size_t F = 0; F < FrameCount && Samples.size() < Count; ++F) {
    const uint8_t* Frame = Frames + F * kFrameLength;
    const uint32_t Control = LoadBe32(Frame);
    for (int W = F == 0 ? 3 : 1; W < kWordsPerFrame && Samples.size() < Count; ++W) {
      const uint32_t Code = Control >> (30 - 2 * W) & 3;
      if (Code == 0) continue;
      int32_t Differences[7];
      const int Made = WordDifferences(LoadBe32(Frame + 4 * W), Code, Steim2, Differences);
      if (Made < 0) return Samples.clear(), false;
      for (int I = 0; I < Made && Samples.size() < Count; ++I) {
        // The first difference leads from the record before; the forward
        // integration constant is the first sample itself.
        if (!FirstDifference) Value += static_cast<uint32_t>(Differences[I]);
        FirstDifference = false;
        Samples.push_back(static_cast<int32_t>(Value));
      }
    }
  }
  if (Samples.size() != Count || Samples.back() != Last) return Samples.clear(), false;
  return true;
}

}  // namespace drumlin
