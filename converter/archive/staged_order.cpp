/*
 * Walks one day file's staged records by rank of start. In-order records are read straight
 * through, 64 at a time; other records are read one by one through a start index that is sorted
 * once. Current points into the window and only Load refills it, so NextStart reads a lone header
 * into its own buffer.
 */
#include "archive/staged_order.h"

#include <algorithm>
#include <climits>

namespace drumlin {

namespace {

RecordPlace PlaceAt(const uint8_t* Record) {
  return PlaceOf(ParseHeader(*reinterpret_cast<const uint8_t(*)[kRecordHeaderLength]>(Record)),
                 Record);
}

}  // namespace

StagedOrder::StagedOrder(const StagedRecords& Staged) : Staged_(Staged), Count_(Staged.Count()) {
  Window_ = std::make_unique_for_overwrite<uint8_t[]>(kWindowRecords * kRecordLength);
  if (!Staged.InDayFileOrder()) {
    Index_.reserve(Count_);
    for (uint64_t First = 0; First < Count_; First += kWindowRecords) {
      const uint64_t Count = std::min(kWindowRecords, Count_ - First);
      Read(Window_.get(), First, Count);
      for (uint64_t I = 0; I < Count; ++I)
        Index_.emplace_back(PlaceAt(Window_.get() + I * kRecordLength).Start, First + I);
    }
    // Pairs sort by start, then by position, so records of one start keep the order they were
    // staged in.
    std::sort(Index_.begin(), Index_.end());
    // The window now holds the last indexed chunk, not the one Load wants; a count of zero makes
    // Load read afresh.
    WindowCount_ = 0;
  }
  if (!Done()) Load();
}

int64_t StagedOrder::NextStart() const {
  const uint64_t Rank = Next_ + 1;
  if (Rank >= Count_) return INT64_MAX;
  if (!Index_.empty()) return Index_[Rank].first;
  const uint64_t At = Position(Rank);
  if (At >= WindowFirst_ && At < WindowFirst_ + WindowCount_)
    return PlaceAt(Window_.get() + (At - WindowFirst_) * kRecordLength).Start;
  uint8_t Header[kRecordHeaderLength];
  // A count of 0 reads only the header, which is enough for the start.
  Read(Header, At, 0);
  return PlaceAt(Header).Start;
}

void StagedOrder::Advance() {
  if (++Next_ < Count_) Load();
}

void StagedOrder::Load() {
  const uint64_t At = Position(Next_);
  if (At < WindowFirst_ || At >= WindowFirst_ + WindowCount_) {
    // In order, a window at a time; through the index, one record at a time.
    WindowFirst_ = At;
    // With 150 records in order and At at 128, the window takes the last 22.
    WindowCount_ = Index_.empty() ? std::min(kWindowRecords, Count_ - At) : 1;
    Read(Window_.get(), At, WindowCount_);
  }
  Current_ = PlaceAt(Window_.get() + (At - WindowFirst_) * kRecordLength);
}

// Reads Count records from Position on; with Count 0, the header of one.
void StagedOrder::Read(uint8_t* Into, uint64_t Position, uint64_t Count) const {
  Staged_.Read(Into, Position, Count == 0 ? kRecordHeaderLength : Count * kRecordLength);
}

}  // namespace drumlin
