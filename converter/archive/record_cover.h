// The one rule by which a day file does without a record: the archive keeps
// every one of its samples in other records of its stream. A record Other
// holds a sample of a record where both are of one stream, sample rate and
// encoding, Other outranks the record (Outranks: more samples, or as many
// and bytes that sort first), and Other has a sample of the same value at
// the same instant (to the tick of the records' start times). A
// record all of whose samples records outranking it hold need not stay: a
// longer record of the same start whose samples begin with all of its
// samples (an input converted while its digitiser still wrote it, then
// again complete), or records one after the other across whose meeting its
// samples lie (the short record such a conversion ends with, where the last
// differences could not share a word as they would with those that follow).
// Since ranks are strict, whatever a record outranked this way holds is held
// by records outranking it too: which records stay depends only on which
// records there are, never on the order they came in.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/record_place.h"

namespace drumlin {

class SampleCover {
 public:
  // Starts the look at Record, whose bytes stay valid until the look ends;
  // its samples are decoded once a record may hold some. A record without
  // samples or sample rate, or whose samples cannot be told (see
  // DecodeSamples), is never complete: such a record stays.
  void Begin(const RecordPlace& Record);

  // Whether Other may hold samples of the record: of its stream, sample
  // rate and encoding, outranking it, with samples at instants of the
  // record's. Looks at the headers only.
  bool MayHold(const RecordPlace& Other) const;

  // Marks the record's samples that Other holds, OtherSamples being Other's
  // samples; whether every sample of the record is held now.
  bool Take(const RecordPlace& Other, const std::vector<int32_t>& OtherSamples);
  // The same, Other's samples decoded here where it may hold some.
  bool Take(const RecordPlace& Other);

  bool Complete() const { return State_ == State::Decoded && Missing_ == 0; }
  // Whether some sample of the record is held.
  bool HoldsAny() const { return State_ == State::Decoded && Missing_ < Samples_.size(); }

 private:
  enum class State { Undecoded, Decoded, Untellable };

  // Where Other's samples fall among the record's: the record's sample I is
  // Other's sample I + Offset, for I in [From, To).
  struct Alignment {
    int64_t Offset = 0, From = 0, To = 0;
  };
  bool Align(const RecordPlace& Other, Alignment& Where) const;
  // Decodes the record's samples the first time; false where they cannot be
  // told.
  bool Decoded();

  RecordPlace Record_;
  int Encoding_ = -1;
  State State_ = State::Untellable;
  std::vector<int32_t> Samples_;
  std::vector<uint8_t> Held_;
  std::size_t Missing_ = 0;
  std::vector<int32_t> OtherSamples_;
};

// Whether Dropped need not stay where the archive keeps Kept: the very same
// bytes, or Kept holds every sample of Dropped (see above).
bool KeepsEverySampleOf(const RecordPlace& Kept, const RecordPlace& Dropped);

}  // namespace drumlin
