// Steim-2 frame packer: the sibling of the Steim-1 packer, with the same
// interface, turning the samples of a run into the 63 data frames of
// 4096-byte miniSEED records of encoding format 11 (steim2_words.h has the
// word layouts). Its owner writes a record whenever a call reports it
// complete, then calls StartNextRecord, as with the Steim-1 packer.
// Constant work per sample, no allocation.
//
// The packing rules. The first difference of a run is 0; every later one is
// its sample less the sample before it, across record boundaries, so a
// record's first difference is its first sample less the last sample of the
// record before it (readers start from X0, the record's first sample, and
// ignore it). Differences wait in a queue; when seven are queued, one word
// is packed from the oldest of them, of the densest layout whose
// differences all fit. A flush packs the queued differences the same way,
// the word's differences taken from those that are there. A record is
// complete when its 943rd data word is packed.
//
// A difference that needs more than 30 bits fits no Steim-2 word. When it is
// the oldest queued and the record holds samples, the record is complete
// as it stands; the record that follows (and the record at hand, if it
// holds nothing yet) is a Steim-1 record, packed by the Steim-1 rules from
// the sample of that difference on, its first record of a run: X0 and first
// difference that sample's value. Once that record is complete, the next
// one is Steim-2 again, taking up the differences the Steim-1 rules left
// queued. Encoding() tells which the record being filled is.
#pragma once

#include <cstdint>

#include "steim/steim1_packer.h"
#include "steim/steim_encoding.h"
#include "steim/steim_frames.h"
#include "steim/steim_word_list.h"

namespace drumlin {

class Steim2Packer {
 public:
  static constexpr int kFrameCount = SteimFrames::kFrameCount;
  static constexpr int kWordsPerFrame = SteimFrames::kWordsPerFrame;
  using FrameWords = SteimFrames::Words;

  // Opens a run: frames and queue cleared, a Steim-2 record. The first
  // sample added has difference 0, whatever its value; FirstValue and
  // FirstKnown, which the Steim-1 packer takes, are not needed (the
  // Steim-1 packer of a difference beyond 30 bits starts a run of its own).
  void StartRun(int32_t FirstValue, bool FirstKnown);

  // The calls of the Steim-1 packer, which they mirror: a true result means
  // the record is complete (full, or ended before a difference beyond 30
  // bits), to be written before more is added; PackOneQueued packs one word
  // from the queued differences.
  bool AddSample(int32_t Value);
  template <typename Field>
  bool AddDifferences(const uint8_t* Data, int Count, int& Used);
  bool PackOneQueued();
  void CloseRecord();
  void StartNextRecord();

  // Blockette 1000's encoding format of the record being filled: Steim-2,
  // or Steim-1 for the record of a difference beyond 30 bits.
  uint8_t Encoding() const { return InSteim1_ ? kEncodingSteim1 : kEncodingSteim2; }

  // The frames in file order, once CloseRecord has run.
  const FrameWords& Frames() const { return InSteim1_ ? Steim1_.Frames() : Frames_.Stored(); }
  // Word W of frame F of the record being filled as a native value (its
  // words laid out into frames anew on every call).
  uint32_t Word(int F, int W) const;
  int SampleCount() const { return InSteim1_ ? Steim1_.SampleCount() : SampleCount_; }
  int DiffCount() const { return InSteim1_ ? Steim1_.DiffCount() : DiffCount_; }

 private:
  // Queues the difference of the next sample; packs a word when seven wait.
  bool Step(int32_t Diff);
  // Packs the next word from the queue; for a difference beyond 30 bits,
  // completes the record or turns to Steim-1.
  bool PackWord();
  void PutQueued(int Layout);
  void StartSteim1Record();
  void EndSteim1Record();
  // The words of stored differences, as Step would pack them one by one.
  template <typename Field>
  bool PackStored(const uint8_t* Data, int Count, int& Next);

  // The record's data words as they are packed, and its frames, laid out
  // from them when the record is closed.
  SteimWordList Words_;
  SteimFrames Frames_;
  int32_t Diffs_[8]{};
  uint8_t Classes_[8]{};
  int DiffCount_ = 0;
  int SampleCount_ = 0;
  int32_t LastSample_ = 0;   // the sample last added
  int32_t PackedValue_ = 0;  // the last sample packed: the next one less its difference
  bool RunStarted_ = false;
  // The record at hand is a Steim-1 record, packed by Steim1_.
  bool InSteim1_ = false;
  // The next record is a Steim-1 record.
  bool Steim1Next_ = false;
  Steim1Packer Steim1_;
};

}  // namespace drumlin
