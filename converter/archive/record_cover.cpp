/*
 * Tells whether records that outrank one record hold every one of its samples. MayHold screens
 * each candidate by its header alone, so the record's samples are decoded, in Decoded, only once
 * some candidate passes. Take lines the candidate's samples up with the record's, marks each equal
 * one in Held_ and counts Missing_ down until Complete. KeepsEverySampleOf runs one such look per
 * call.
 */
#include "archive/record_cover.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "archive/record_samples.h"

namespace drumlin {

void SampleCover::Begin(const RecordPlace& Record) {
  Record_ = Record;
  // A record without samples or a sample rate is settled as untellable at once, so Complete never
  // becomes true for it.
  const bool Tellable = Record.Samples > 0 && Record.Interval > 0;
  State_ = Tellable ? State::Undecoded : State::Untellable;
  Encoding_ = Tellable ? EncodingOf(Record.Bytes) : -1;
  Missing_ = Record.Samples;
}

bool SampleCover::Decoded() {
  if (State_ == State::Undecoded) {
    State_ = DecodeSamples(Record_.Bytes, Samples_) ? State::Decoded : State::Untellable;
    // Held_ is sized to Samples_, which is empty where decoding failed.
    Held_.assign(Samples_.size(), 0);
  }
  return State_ == State::Decoded;
}

bool SampleCover::Align(const RecordPlace& Other, Alignment& Where) const {
  // Start times are kept to the tick: the same instant lies less than a
  // tick away from where the other record's start and rate put it.
  const auto Apart = static_cast<double>(Record_.Start - Other.Start);
  Where.Offset = std::llround(Apart / Record_.Interval);
  if (std::fabs(Apart - static_cast<double>(Where.Offset) * Record_.Interval) >= 1) return false;
  Where.From = std::max<int64_t>(0, -Where.Offset);
  Where.To = std::min<int64_t>(Record_.Samples, Other.Samples - Where.Offset);
  return Where.From < Where.To;
}

bool SampleCover::MayHold(const RecordPlace& Other) const {
  Alignment Where;
  return State_ != State::Untellable && Missing_ > 0 && SameSeries(Other, Record_) &&
         Outranks(Other, Record_) && Align(Other, Where) && EncodingOf(Other.Bytes) == Encoding_;
}

bool SampleCover::Take(const RecordPlace& Other, const std::vector<int32_t>& OtherSamples) {
  Alignment Where;
  if (!MayHold(Other) || !Align(Other, Where) ||
      OtherSamples.size() != static_cast<std::size_t>(Other.Samples) || !Decoded())
    return Complete();
  for (int64_t I = Where.From; I < Where.To; ++I) {
    const auto At = static_cast<std::size_t>(I);
    // Held_ keeps a sample counted once where several records hold it.
    if (!Held_[At] && Samples_[At] == OtherSamples[static_cast<std::size_t>(I + Where.Offset)]) {
      Held_[At] = 1;
      --Missing_;
    }
  }
  return Complete();
}

bool SampleCover::Take(const RecordPlace& Other) {
  if (!MayHold(Other) || !Decoded() || !DecodeSamples(Other.Bytes, OtherSamples_))
    return Complete();
  return Take(Other, OtherSamples_);
}

bool KeepsEverySampleOf(const RecordPlace& Kept, const RecordPlace& Dropped) {
  // Identical bytes settle the question before any decoding, even for a record that could not be
  // told.
  if (std::memcmp(Kept.Bytes, Dropped.Bytes, kRecordLength) == 0) return true;
  // Kept per thread, so its vectors keep their capacity from one call to the next.
  thread_local SampleCover Cover;
  Cover.Begin(Dropped);
  return Cover.Take(Kept);
}

}  // namespace drumlin
