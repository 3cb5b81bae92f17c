// The Steim-2 packing rules exactly as a seismologist states them, sample
// by sample: each sample's difference from the one before (0 for the first
// sample of a run) joins a queue; when seven wait, the seven layouts are
// tried densest first, each condition written out in full, and one word is
// packed; a flush packs what waits the same way. A difference beyond 30 bits
// ends the record and opens a Steim-1 record, packed by the Steim-1
// reference. Slow and plain on purpose: the tests hold the converter's
// packer, with its fast paths over stored differences, against it record by
// record.
#pragma once

#include <cstdint>
#include <vector>

#include "testsupport/reference_steim1.h"

namespace drumlin::test {

class ReferenceSteim2Packer {
 public:
  static constexpr int kFrameCount = 63;
  static constexpr int kWordsPerFrame = 16;
  using FrameWords = uint32_t[kFrameCount][kWordsPerFrame];

  // A run opens: frames and queue cleared; its first sample will have
  // difference 0. The arguments are the Steim-1 packer's.
  void StartRun(int32_t FirstValue, bool FirstKnown);
  // True when the record is complete.
  bool AddSample(int32_t Value);
  // One flush step: one word from what waits.
  bool PackOneQueued();
  void CloseRecord();
  void StartNextRecord();

  const FrameWords& Frames() const { return InSteim1_ ? Steim1_.Frames() : Frames_; }
  int SampleCount() const { return InSteim1_ ? Steim1_.SampleCount() : SampleCount_; }
  int DiffCount() const {
    return InSteim1_ ? Steim1_.DiffCount() : static_cast<int>(Waiting_.size());
  }
  // 11 for a Steim-2 record, 10 for a Steim-1 one.
  int Encoding() const { return InSteim1_ ? 10 : 11; }

 private:
  int32_t Difference(int I) const;
  bool PackWord();
  bool PutWord(uint32_t Word, uint32_t Code);
  void OpenSteim1Record();

  FrameWords Frames_{};
  int FrameIndex_ = 0;
  int WordIndex_ = 2;
  int SampleCount_ = 0;
  // The samples waiting to be packed, oldest first, and the sample packed
  // before the oldest of them.
  std::vector<int32_t> Waiting_;
  int32_t Before_ = 0;
  bool RunStarted_ = false;
  bool InSteim1_ = false;
  bool Steim1Next_ = false;
  ReferenceSteim1Packer Steim1_;
  // The samples given to the Steim-1 record, in order.
  std::vector<int32_t> Steim1Samples_;
};

}  // namespace drumlin::test
