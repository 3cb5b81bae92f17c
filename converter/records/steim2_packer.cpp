#include "records/steim2_packer.h"

#include "blocks/byte_order.h"
#include "records/steim1_words.h"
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

template <typename Field>
bool Steim2Packer::PackStored(const uint8_t* Data, int Count, int& Next) {
  if (!RunStarted_ && AddSample(WrapAdd(LastSample_, steim1::LoadDiff<Field>(Data, Next++))))
    return true;
  while (Next < Count && !InSteim1_)
    if (Step(steim1::LoadDiff<Field>(Data, Next++))) return true;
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
