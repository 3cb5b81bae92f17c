#include "records/steim2_packer.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "blocks/byte_order.h"
#include "records/steim1_words.h"
#include "records/steim2_stored.h"
#include "records/steim2_words.h"

namespace drumlin {

using steim1::WrapAdd;
using steim1::WrapSub;
using namespace steim2;

void Steim2Packer::StartRun(int32_t FirstValue, bool FirstKnown) {
  Frames_.Clear();
  DiffCount_ = 0;
  SampleCount_ = 0;
  LastSample_ = 0;
  PackedValue_ = 0;
  RunStarted_ = false;
  InSteim1_ = false;
  Steim1Next_ = false;
  Steim1_.StartRun(FirstValue, FirstKnown);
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
    return Frames_.Full();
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
  Frames_.Put(BigEndian32(WordOf(L, [this](int K) { return Diffs_[K]; })), kLayouts[L].Code);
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
  Frames_.SetXn(PackedValue_);
  Frames_.Close();
}

void Steim2Packer::StartNextRecord() {
  Frames_.Restart();
  SampleCount_ = 0;
  if (InSteim1_)
    EndSteim1Record();
  else if (Steim1Next_)
    StartSteim1Record();
}

namespace {

// Puts Words words of layout L, one every 7 - L stored differences from
// Data on, into Frames; true when the last filled the record. Fields of 8
// bits are gathered eight bytes at a time (the record file's blocks have
// room past their last difference; a caller with the last ones of a shorter
// buffer makes those words itself); four of them are a word of four 8-bit
// differences as they stand.
template <typename Field, int L>
DRUMLIN_HOT bool PutLayoutRun(SteimFrames& Frames, const uint8_t* Data, int Words) {
  constexpr int Take = kLayouts[L].Count;
  return Frames.PutRun(Words, kLayouts[L].Code, [&Data](uint32_t* Out, int Placed) {
    if constexpr (sizeof(Field) == 1 && L == 3) {
      std::memcpy(Out, Data, 4 * static_cast<std::size_t>(Placed));
      Data += 4 * Placed;
    } else {
      for (int K = 0; K < Placed; ++K, Data += sizeof(Field) * Take) {
        if constexpr (sizeof(Field) == 1 && L < 3)
          Out[K] = BigEndian32(ByteWord<L>(Data));
        else
          Out[K] = BigEndian32(WordOf(L, [Data](int I) { return LoadDiff<Field>(Data, I); }));
      }
    }
  });
}

template <typename Field>
bool PutLayoutRun(SteimFrames& Frames, int L, const uint8_t* Data, int Words) {
  switch (L) {
    case 0: return PutLayoutRun<Field, 0>(Frames, Data, Words);
    case 1: return PutLayoutRun<Field, 1>(Frames, Data, Words);
    case 2: return PutLayoutRun<Field, 2>(Frames, Data, Words);
    case 3: return PutLayoutRun<Field, 3>(Frames, Data, Words);
    case 4: return PutLayoutRun<Field, 4>(Frames, Data, Words);
    case 5: return PutLayoutRun<Field, 5>(Frames, Data, Words);
    default: return PutLayoutRun<Field, 6>(Frames, Data, Words);
  }
}

}  // namespace

// The words the rules make from the queued differences and then straight
// from the stored ones. A word is packed when the seventh difference from
// its first arrives, so every place whose seven differences have arrived
// gets its word (or ends the record there, for a difference beyond 30
// bits); what has arrived and is not packed stays queued. The words that
// begin among the queued differences are made one by one, those that begin
// among the stored ones in runs of one layout. At most kStoredChunk stored
// differences are looked at in one call.
template <typename Field>
bool Steim2Packer::PackStored(const uint8_t* Data, int Count, int& Next) {
  if (!RunStarted_ && AddSample(WrapAdd(LastSample_, LoadDiff<Field>(Data, Next++)))) return true;
  const int Queued = DiffCount_;
  const int Stored = std::min(Count - Next, kStoredChunk);
  const uint8_t* const From = Data + sizeof(Field) * static_cast<std::size_t>(Next);
  // Places count from the oldest queued difference; a word begins at every
  // place whose seven differences are there.
  const int Places = Queued + Stored - (kWindow - 1);
  const auto DiffAt = [&](int P) {
    return P < Queued ? Diffs_[P] : LoadDiff<Field>(From, P - Queued);
  };
  const auto ClassAt = [&](int P) {
    return P < Queued ? Classes_[P] : static_cast<uint8_t>(WidthClass(DiffAt(P)));
  };

  // The layouts of the words that begin among the stored differences.
  using Finder = std::conditional_t<sizeof(Field) == 1, ByteLayouts, FieldLayouts<Field>>;
  Finder Layouts;
  Layouts.Find(From, Stored);

  int P = 0;              // the place of the next word
  int LastWord = -1;      // the place of the last word packed
  bool Complete = false;  // the record is complete
  bool Beyond = false;    // the difference at P fits no word
  // Puts Words words of layout L from P on; Put(L, Words) stores them.
  const auto Pack = [&](int L, int Words, auto Put) {
    if (SampleCount_ == 0) {
      // The record's first sample: the one at P.
      int32_t First = PackedValue_;
      for (int K = 0; K <= P; ++K) First = WrapAdd(First, DiffAt(K));
      Frames_.SetX0(First);
    }
    Complete = Put(L, Words);
    SampleCount_ += kLayouts[L].Count * Words;
    LastWord = P + kLayouts[L].Count * (Words - 1);
    P += kLayouts[L].Count * Words;
  };
  // One word from the differences at P, whatever holds them.
  const auto PutOne = [&](int L, int) {
    return Frames_.Put(BigEndian32(WordOf(L, [&](int K) { return DiffAt(P + K); })),
                       kLayouts[L].Code);
  };

  // The words that begin among the queued differences.
  for (; P < Queued && P < Places && !Complete;) {
    uint8_t Window[kWindow];
    for (int K = 0; K < kWindow; ++K) Window[K] = ClassAt(P + K);
    const int L = ChooseLayout(Window, kWindow);
    if (L == kBeyond30Bits) {
      Beyond = true;
      break;
    }
    Pack(L, 1, PutOne);
  }
  // The words that begin among the stored differences, in runs. Runs of
  // words gathered from 8-bit fields end eight fields before the last.
  if (P < Places && !Complete && !Beyond) {
    const int RunsEnd = sizeof(Field) == 1 ? Queued + Stored - 7 : Places;
    while (P < Places && !Complete) {
      const int L = Layouts.At(P - Queued);
      if (L == kBeyond30Bits) {
        Beyond = true;
        break;
      }
      if (P >= RunsEnd) {
        Pack(L, 1, PutOne);
        continue;
      }
      const int Take = kLayouts[L].Count;
      const int Most = std::min({Frames_.Room(), (RunsEnd - 1 - P) / Take + 1});
      const uint8_t* const At = From + sizeof(Field) * static_cast<std::size_t>(P - Queued);
      const auto PutRun = [&](auto Layout) {
        constexpr int kL = decltype(Layout)::value;
        Pack(kL, Layouts.template Run<kL>(P - Queued, Most),
             [&](int, int Words) { return PutLayoutRun<Field, kL>(Frames_, At, Words); });
      };
      switch (L) {
        case 0: PutRun(std::integral_constant<int, 0>()); break;
        case 1: PutRun(std::integral_constant<int, 1>()); break;
        case 2: PutRun(std::integral_constant<int, 2>()); break;
        case 3: PutRun(std::integral_constant<int, 3>()); break;
        case 4: PutRun(std::integral_constant<int, 4>()); break;
        case 5: PutRun(std::integral_constant<int, 5>()); break;
        default: PutRun(std::integral_constant<int, 6>()); break;
      }
    }
  }

  // The stored differences that arrived: up to the seventh from the last
  // word's first, or from the difference beyond 30 bits; else all.
  int Arrived = Stored;
  if (Complete) Arrived = LastWord + kWindow - Queued;
  if (Beyond) Arrived = P + kWindow - Queued;
  // Sums of the first stored differences: from the whole sum, less the
  // few that follow them.
  const auto StoredSum = [&](int First) {
    if (Stored - First > 64) return steim1::SumOfFields<Field>(From, First);
    int32_t Sum = Layouts.Total();
    for (int K = First; K < Stored; ++K) Sum = WrapSub(Sum, LoadDiff<Field>(From, K));
    return Sum;
  };
  int32_t Packed = 0;
  for (int K = 0; K < std::min(P, Queued); ++K) Packed = WrapAdd(Packed, Diffs_[K]);
  PackedValue_ = WrapAdd(PackedValue_, WrapAdd(Packed, StoredSum(std::max(P - Queued, 0))));
  LastSample_ = WrapAdd(LastSample_, StoredSum(Arrived));
  int Kept = 0;
  for (int K = P; K < Queued + Arrived; ++K, ++Kept) {
    Diffs_[Kept] = DiffAt(K);
    Classes_[Kept] = ClassAt(K);
  }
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
