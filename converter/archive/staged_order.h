// The records of a run for one day file (StagedRecords) read back in the
// day file's order of starts: as they lie, when they lie so; otherwise
// through an index of their starts sorted once (the index of one day file's
// records, never of the run's). Records of one start come in the order they
// were staged; the merge puts them in their final order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archive/record_place.h"
#include "archive/staged_records.h"

namespace drumlin {

class StagedOrder {
 public:
  // Raises StreamWriteError naming the day file when the records cannot be
  // read back.
  explicit StagedOrder(const StagedRecords& Staged);

  bool Done() const { return Next_ >= Count_; }
  // The record at hand (not Done); its bytes stay valid until Advance.
  const RecordPlace& Current() const { return Current_; }
  // The start of the record after the one at hand; INT64_MAX when none.
  int64_t NextStart() const;
  void Advance();

 private:
  static constexpr uint64_t kWindowRecords = 64;

  uint64_t Position(uint64_t Rank) const { return Index_.empty() ? Rank : Index_[Rank].second; }
  void Load();
  void Read(uint8_t* Into, uint64_t Position, uint64_t Count) const;

  const StagedRecords& Staged_;
  uint64_t Count_;
  uint64_t Next_ = 0;
  // Start and position of every record, by start; empty when they lie in
  // order.
  std::vector<std::pair<int64_t, uint64_t>> Index_;
  std::unique_ptr<uint8_t[]> Window_;
  uint64_t WindowFirst_ = 0, WindowCount_ = 0;
  RecordPlace Current_;
};

}  // namespace drumlin
