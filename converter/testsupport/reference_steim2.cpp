/*
 * Packs one record at a time: AddSample queues samples until seven wait, PackWord picks the
 * densest layout their differences fit, PutWord stores the word and its 2-bit code, and
 * CloseRecord writes Xn. When a difference needs more than 30 bits, the record ends and the
 * embedded Steim-1 packer takes the next record; StartNextRecord then returns its still-queued
 * samples to the Steim-2 queue.
 */
#include "testsupport/reference_steim2.h"

#include <cstring>

namespace drumlin::test {

namespace {

// Subtracting through uint32_t makes a difference beyond the int32_t range wrap instead of
// overflowing: INT32_MIN minus 1 gives INT32_MAX.
int32_t Minus(int32_t A, int32_t B) {
  return static_cast<int32_t>(static_cast<uint32_t>(A) - static_cast<uint32_t>(B));
}

// Whether D is a two's complement number of Bits bits.
bool Fits(int32_t D, int Bits) {
  // Bits 4 allows -8 through 7; the int64_t bound keeps the shift defined for every width in the
  // layouts.
  const int64_t Half = int64_t{1} << (Bits - 1);
  return D >= -Half && D < Half;
}

}  // namespace

void ReferenceSteim2Packer::StartRun(int32_t FirstValue, bool FirstKnown) {
  std::memset(Frames_, 0, sizeof Frames_);
  FrameIndex_ = SampleCount_ = 0;
  WordIndex_ = 2;
  Waiting_.clear();
  Before_ = 0;
  RunStarted_ = InSteim1_ = Steim1Next_ = false;
  Steim1_.StartRun(FirstValue, FirstKnown);
}

int32_t ReferenceSteim2Packer::Difference(int I) const {
  const auto At = static_cast<std::size_t>(I);
  return Minus(Waiting_[At], I == 0 ? Before_ : Waiting_[At - 1]);
}

bool ReferenceSteim2Packer::AddSample(int32_t Value) {
  if (InSteim1_) {
    Steim1Samples_.push_back(Value);
    return Steim1_.AddSample(Value);
  }
  if (!RunStarted_) {
    RunStarted_ = true;
    Before_ = Value;  // the first difference of a run is 0
  }
  Waiting_.push_back(Value);
  // Seven samples are enough to try the densest layout, which takes seven differences, so a word
  // is packed only then.
  if (Waiting_.size() == 7) return PackWord();
  return false;
}

bool ReferenceSteim2Packer::PackOneQueued() {
  return InSteim1_ ? Steim1_.PackOneQueued() : PackWord();
}

bool ReferenceSteim2Packer::PackWord() {
  // Count differences of Bits bits, then the code and the word's top bits.
  static const struct {
    int Count, Bits;
    uint32_t Code, Top;
  } Layouts[] = {{7, 4, 3, 2},  {6, 5, 3, 1},  {5, 6, 3, 0}, {4, 8, 1, 0},
                 {3, 10, 2, 3}, {2, 15, 2, 2}, {1, 30, 2, 1}};
  for (const auto& L : Layouts) {
    if (static_cast<int>(Waiting_.size()) < L.Count) continue;
    bool AllFit = true;
    for (int I = 0; I < L.Count; ++I) AllFit = AllFit && Fits(Difference(I), L.Bits);
    if (!AllFit) continue;
    // The oldest difference goes into the highest bits: four 8-bit differences 1, -1, 2, 0 make
    // 0x01FF0200.
    uint32_t Word = L.Top << 30;
    for (int I = 0; I < L.Count; ++I) {
      const uint32_t Low = static_cast<uint32_t>(Difference(I)) & ((1u << L.Bits) - 1u);
      Word |= Low << (L.Bits * (L.Count - 1 - I));
    }
    // The first word of a record also fixes X0, the oldest sample that word packs.
    if (SampleCount_ == 0) Frames_[0][1] = static_cast<uint32_t>(Waiting_[0]);
    Before_ = Waiting_[static_cast<std::size_t>(L.Count - 1)];
    Waiting_.erase(Waiting_.begin(), Waiting_.begin() + L.Count);
    SampleCount_ += L.Count;
    return PutWord(Word, L.Code);
  }
  // The oldest difference needs more than 30 bits.
  if (SampleCount_ > 0) {
    Steim1Next_ = true;
    return true;
  }
  OpenSteim1Record();
  return false;
}

bool ReferenceSteim2Packer::PutWord(uint32_t Word, uint32_t Code) {
  // Frame 0 keeps words 1 and 2 for X0 and Xn, so packing starts at word 3; later frames start at
  // word 1, and word 0 of each frame holds the codes, word 15's in the lowest two bits.
  if (WordIndex_ < 15) {
    WordIndex_ = WordIndex_ + 1;
  } else {
    FrameIndex_ = FrameIndex_ + 1;
    WordIndex_ = 1;
  }
  Frames_[FrameIndex_][WordIndex_] = Word;
  Frames_[FrameIndex_][0] |= Code << (2 * (15 - WordIndex_));
  return FrameIndex_ == 62 && WordIndex_ == 15;
}

// The waiting samples open a Steim-1 record as the first samples of a run.
void ReferenceSteim2Packer::OpenSteim1Record() {
  InSteim1_ = true;
  Steim1Next_ = false;
  Steim1_.StartRun(Waiting_[0], true);
  Steim1Samples_.clear();
  for (const int32_t Value : Waiting_) {
    Steim1Samples_.push_back(Value);
    Steim1_.AddSample(Value);
  }
  Waiting_.clear();
}

void ReferenceSteim2Packer::CloseRecord() {
  if (InSteim1_)
    Steim1_.CloseRecord();
  else
    Frames_[0][2] = static_cast<uint32_t>(Before_);
}

void ReferenceSteim2Packer::StartNextRecord() {
  std::memset(Frames_, 0, sizeof Frames_);
  FrameIndex_ = SampleCount_ = 0;
  WordIndex_ = 2;
  if (InSteim1_) {
    // The samples the Steim-1 rules left queued wait for Steim-2 words.
    InSteim1_ = false;
    const std::size_t Left = static_cast<std::size_t>(Steim1_.DiffCount());
    const std::size_t Given = Steim1Samples_.size();
    // The DiffCount samples still queued by the Steim-1 packer are the last ones it was given:
    // with 10 given and 3 left, Waiting_ gets samples 7 to 9 and Before_ sample 6.
    Waiting_.assign(Steim1Samples_.end() - static_cast<long>(Left), Steim1Samples_.end());
    Before_ = Steim1Samples_[Given - Left - 1];
  } else if (Steim1Next_) {
    OpenSteim1Record();
  }
}

}  // namespace drumlin::test
