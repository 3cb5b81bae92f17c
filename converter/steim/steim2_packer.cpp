#include "steim/steim2_packer.h"

#include <algorithm>
#include <cstring>

#include "blocks/byte_order.h"
#include "steim/steim1_words.h"
#include "steim/steim2_stored_words.h"
#include "steim/steim2_words.h"
#include "steim/stored_copy.h"

namespace drumlin {

using steim1::LoadDiff;
using steim1::SumOfFields;
using steim1::WrapAdd;
using steim1::WrapSub;
using namespace steim2;

namespace {

// Stored differences looked at in one go: a block's at most.
constexpr int kStoredChunk = 1024;
// Differences the packer's copy holds at most: the stored ones and the
// queued ones before them.
constexpr int kCopied = kStoredChunk + kWindow;

}  // namespace

void Steim2Packer::StartRun(int32_t /*FirstValue*/, bool /*FirstKnown*/) {
  Frames_.Clear();
  Words_.Clear();
  DiffCount_ = 0;
  SampleCount_ = 0;
  LastSample_ = 0;
  PackedValue_ = 0;
  RunStarted_ = false;
  InSteim1_ = false;
  Steim1Next_ = false;
}

bool Steim2Packer::AddSample(int32_t Value) {
  if (InSteim1_) return Steim1_.AddSample(Value);
  if (!RunStarted_) {
    RunStarted_ = true;
    LastSample_ = PackedValue_ = Value;
  }
  return Step(WrapSub(Value, LastSample_));
}

DRUMLIN_HOT bool Steim2Packer::Step(int32_t Diff) {
  Diffs_[DiffCount_] = Diff;
  Classes_[DiffCount_] = static_cast<uint8_t>(WidthClass(Diff));
  ++DiffCount_;
  LastSample_ = WrapAdd(LastSample_, Diff);
  return DiffCount_ == kWindow && PackWord();
}

bool Steim2Packer::PackOneQueued() { return InSteim1_ ? Steim1_.PackOneQueued() : PackWord(); }

bool Steim2Packer::PackWord() {
  const int L = ChooseLayout(Classes_, DiffCount_);
  if (L < kLayoutCount) {
    PutQueued(L);
    return Words_.Full();
  }
  // The oldest difference needs more than 30 bits: its sample opens a
  // Steim-1 record, after the record at hand if that holds samples.
  if (SampleCount_ > 0) {
    Steim1Next_ = true;
    return true;
  }
  StartSteim1Record();
  return false;
}

// Takes the oldest queued differences out as one word of layout L.
DRUMLIN_HOT void Steim2Packer::PutQueued(int L) {
  const int Count = kLayouts[L].Count;
  if (SampleCount_ == 0) Frames_.SetX0(WrapAdd(PackedValue_, Diffs_[0]));
  Words_.Put(BigEndian32(WordOf(L, [this](int K) { return Diffs_[K]; })), kLayouts[L].Code);
  for (int K = 0; K < Count; ++K) PackedValue_ = WrapAdd(PackedValue_, Diffs_[K]);
  SampleCount_ += Count;
  DiffCount_ -= Count;
  for (int K = 0; K < DiffCount_; ++K) {
    Diffs_[K] = Diffs_[K + Count];
    Classes_[K] = Classes_[K + Count];
  }
}

// The queued samples, from the one whose difference fits no word, go into
// a Steim-1 record as the first samples of a run.
void Steim2Packer::StartSteim1Record() {
  InSteim1_ = true;
  Steim1Next_ = false;
  int32_t Value = WrapAdd(PackedValue_, Diffs_[0]);
  Steim1_.StartRun(Value, true);
  for (int K = 0; K < DiffCount_; ++K) {
    if (K > 0) Value = WrapAdd(Value, Diffs_[K]);
    Steim1_.AddSample(Value);  // seven samples never fill a record
  }
  DiffCount_ = 0;
}

// After the Steim-1 record: the differences its rules left queued wait for
// the next Steim-2 word.
void Steim2Packer::EndSteim1Record() {
  InSteim1_ = false;
  LastSample_ = Steim1_.LastSample();
  PackedValue_ = Steim1_.SampleSum();
  DiffCount_ = Steim1_.DiffCount();
  for (int K = 0; K < DiffCount_; ++K) {
    Diffs_[K] = Steim1_.QueuedDiff(K);
    Classes_[K] = static_cast<uint8_t>(WidthClass(Diffs_[K]));
  }
}

void Steim2Packer::CloseRecord() {
  if (InSteim1_) {
    Steim1_.CloseRecord();
    return;
  }
  Frames_.Restart();
  Frames_.PutWords(Words_.Words(), Words_.Codes(), Words_.Count());
  Frames_.SetXn(PackedValue_);
  Frames_.Close();
}

uint32_t Steim2Packer::Word(int F, int W) const {
  if (InSteim1_) return Steim1_.Word(F, W);
  SteimFrames Laid = Frames_;
  Laid.Restart();
  Laid.PutWords(Words_.Words(), Words_.Codes(), Words_.Count());
  return Laid.Word(F, W);
}

void Steim2Packer::StartNextRecord() {
  Words_.Clear();
  SampleCount_ = 0;
  if (InSteim1_)
    EndSteim1Record();
  else if (Steim1Next_)
    StartSteim1Record();
}

// The words the rules make from the queued differences and then straight
// from the stored ones. A word is packed when the seventh difference from
// its first arrives, so every place whose seven differences have arrived
// gets its word (or ends the record there, for a difference beyond 30
// bits); what has arrived and is not packed stays queued. The words are
// made from a copy of the queued differences (where fields of the stored
// width hold them; else those that begin among them one by one) and the
// stored ones (StoredWords). At most kStoredChunk stored differences are
// looked at in one call.
template <typename Field>
bool Steim2Packer::PackStored(const uint8_t* Data, int Count, int& Next) {
  if (!RunStarted_ && AddSample(WrapAdd(LastSample_, LoadDiff<Field>(Data, Next++)))) return true;
  const int Queued = DiffCount_;
  const int Stored = std::min(Count - Next, kStoredChunk);
  bool QueueFits = true;
  for (int K = 0; K < Queued; ++K)
    QueueFits = QueueFits && Diffs_[K] == static_cast<Field>(Diffs_[K]);
  // Places count from the oldest queued difference; a word begins at every
  // place whose seven differences are there. The copy begins with the
  // queued differences that fit its fields (all or none), then the stored
  // ones, then fields of 0 as far as the word maker reads.
  const int Places = Queued + Stored - (kWindow - 1);
  const int Prefix = QueueFits ? Queued : 0;
  const int Offset = Queued - Prefix;  // the place of the copy's first difference
  using Maker = StoredWords<Field>;
  alignas(16) uint8_t Copy[sizeof(Field) * (kCopied + Maker::kReadablePast)];
  for (int K = 0; K < Prefix; ++K) {
    const uint32_t Diff = static_cast<uint32_t>(Diffs_[K]);
    for (std::size_t B = 0; B < sizeof(Field); ++B)
      Copy[sizeof(Field) * static_cast<std::size_t>(K) + B] =
          static_cast<uint8_t>(Diff >> (8 * (sizeof(Field) - 1 - B)));
  }
  const std::size_t Bytes = sizeof(Field) * static_cast<std::size_t>(Stored);
  uint8_t* const StoredCopy = Copy + sizeof(Field) * static_cast<std::size_t>(Prefix);
  const int32_t StoredSum =
      CopyFields<Field>(StoredCopy, Data + sizeof(Field) * static_cast<std::size_t>(Next), Stored);
  std::memset(StoredCopy + Bytes, 0, sizeof(Field) * Maker::kReadablePast);
  const Maker Stock(Copy);
  // (Places count from 0, so a place before Offset is a queued one.)
  const auto DiffAt = [&](int P) {
    return P < Offset ? Diffs_[static_cast<unsigned>(P) % kWindow]
                      : LoadDiff<Field>(Copy, P - Offset);
  };
  const auto ClassAt = [&](int P) {
    return P < Offset ? Classes_[static_cast<unsigned>(P) % kWindow]
                      : static_cast<uint8_t>(WidthClass(DiffAt(P)));
  };

  int P = 0;              // the place of the next word
  int LastWord = -1;      // the place of the last word packed
  bool Complete = false;  // the record is complete
  bool Beyond = false;    // the difference at P fits no word
  // The record's first sample, where its first word begins: the one at P.
  const auto SetX0 = [&] {
    int32_t First = PackedValue_;
    for (int K = 0; K <= P; ++K) First = WrapAdd(First, DiffAt(K));
    Frames_.SetX0(First);
  };

  // The words that begin among queued differences the copy does not hold.
  while (P < Offset && P < Places && !Complete) {
    uint8_t Window[kWindow];
    for (int K = 0; K < kWindow; ++K) Window[K] = ClassAt(P + K);
    const int L = ChooseLayout(Window, kWindow);
    if (L == kBeyond30Bits) {
      Beyond = true;
      break;
    }
    if (SampleCount_ == 0) SetX0();
    Complete =
        Words_.Put(BigEndian32(WordOf(L, [&](int K) { return DiffAt(P + K); })), kLayouts[L].Code);
    SampleCount_ += kLayouts[L].Count;
    LastWord = P;
    P += kLayouts[L].Count;
  }
  // The words that begin in the copy, as far as the record has room.
  if (P < Places && !Complete && !Beyond) {
    int At = P - Offset;  // the copy's place of the next word
    int Last = -1;        // and of the last
    const int Made = Stock.Make(At, Last, Places - Offset, Words_.Room(), Words_.NextWords(),
                                Words_.NextCodes(), Beyond);
    if (Made > 0) {
      if (SampleCount_ == 0) SetX0();
      Complete = Words_.Added(Made);
      SampleCount_ += At + Offset - P;
      LastWord = Last + Offset;
    }
    P = At + Offset;
  }

  // The stored differences that arrived: up to the seventh from the last
  // word's first, or from the difference beyond 30 bits; else all.
  int Arrived = Stored;
  if (Complete) Arrived = LastWord + kWindow - Queued;
  if (Beyond) Arrived = P + kWindow - Queued;
  // The sums of the differences packed and of those that arrived, from
  // the sum of the stored differences of the copy before its place K (at
  // least Prefix): of those before it, or their whole sum less those from
  // it on, whichever are fewer.
  const auto StoredBefore = [&](int K) {
    const int From = Prefix + Stored - K;
    if (From < K - Prefix)
      return WrapSub(StoredSum,
                     SumOfFields<Field>(Copy + sizeof(Field) * static_cast<std::size_t>(K), From));
    return SumOfFields<Field>(StoredCopy, K - Prefix);
  };
  int32_t Packed = 0;                         // the queued differences packed
  const int Taken = std::max(P - Offset, 0);  // the copy's differences packed
  for (int K = 0; K < std::min(P, Offset + Prefix); ++K) Packed = WrapAdd(Packed, Diffs_[K]);
  if (Taken > Prefix) Packed = WrapAdd(Packed, StoredBefore(Taken));
  PackedValue_ = WrapAdd(PackedValue_, Packed);
  LastSample_ = WrapAdd(LastSample_, StoredBefore(Prefix + Arrived));
  int Kept = 0;
  int32_t KeptDiffs[kWindow];
  uint8_t KeptClasses[kWindow];
  for (int K = P; K < Queued + Arrived; ++K, ++Kept) {
    KeptDiffs[Kept] = DiffAt(K);
    KeptClasses[Kept] = ClassAt(K);
  }
  std::memcpy(Diffs_, KeptDiffs, sizeof KeptDiffs);
  std::memcpy(Classes_, KeptClasses, sizeof KeptClasses);
  DiffCount_ = Kept;
  Next += Arrived;
  if (!Beyond) return Complete;
  // As PackWord does with the difference beyond 30 bits oldest.
  if (SampleCount_ > 0) {
    Steim1Next_ = true;
    return true;
  }
  StartSteim1Record();
  return false;
}

template <typename Field>
bool Steim2Packer::AddDifferences(const uint8_t* Data, int Count, int& Used) {
  int Next = 0;
  while (Next < Count) {
    bool Complete = false;
    if (InSteim1_) {
      int Taken = 0;
      Complete = Steim1_.AddDifferences<Field>(
          Data + sizeof(Field) * static_cast<std::size_t>(Next), Count - Next, Taken);
      Next += Taken;
    } else {
      Complete = PackStored<Field>(Data, Count, Next);
    }
    if (Complete) {
      Used = Next;
      return true;
    }
  }
  Used = Count;
  return false;
}

template bool Steim2Packer::AddDifferences<int8_t>(const uint8_t*, int, int&);
template bool Steim2Packer::AddDifferences<int16_t>(const uint8_t*, int, int&);
template bool Steim2Packer::AddDifferences<int32_t>(const uint8_t*, int, int&);

}  // namespace drumlin
