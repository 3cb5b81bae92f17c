// The records of the days on either side of a day file's day that reach
// across midnight into it: a record of the day before whose samples go on
// past midnight, or one of the next day that starts before a record of
// this day ends, may hold samples of this day's records (see record_cover.h)
// although it lies in another day file.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "archive/record_place.h"

namespace drumlin {

// A record read and kept, with its place in the ticks of the day at hand
// (a record of the day before starts before 0, one of the next day at
// kTicksPerDay or later).
struct HeldRecord {
  // A copy of Record (kRecordLength bytes), its times moved by Shift ticks.
  HeldRecord(const uint8_t* Record, int64_t Shift);

  std::unique_ptr<uint8_t[]> Bytes;
  RecordPlace Place;  // its Bytes are those above
};

class DayContext {
 public:
  virtual ~DayContext() = default;

  // Adds to Into every record of the day before whose samples go on past
  // midnight.
  virtual void RecordsBefore(std::vector<HeldRecord>& Into) = 0;
  // Adds to Into every record of the next day that starts before Until.
  virtual void RecordsAfter(int64_t Until, std::vector<HeldRecord>& Into) = 0;

  // Where the run's own records for the day files on either side reach
  // into the day at hand: the latest end of those of the day before
  // (INT64_MIN where none goes on past midnight) and the earliest start of
  // those of the next day (INT64_MAX where there are none). This day's
  // records that those reach may go now, although the run brings none
  // of this day's own.
  virtual int64_t RunReachBefore() const { return INT64_MIN; }
  virtual int64_t RunStartAfter() const { return INT64_MAX; }
};

}  // namespace drumlin
