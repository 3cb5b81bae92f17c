// The records a day file holds and the run's records for it, gone through
// together in the day file's order: by start, and records of one start by
// their bytes. Of records that start at the same instant, one is left out
// only where another of them keeps every one of its samples
// (KeepsEverySampleOf); all others stay, and every place where a record of
// the run overlaps its neighbour is counted.
#pragma once

#include <cstdint>

#include "archive/existing_records.h"
#include "archive/staged_order.h"

namespace drumlin {

// Where the records of a merge go, one after the other.
class RecordWriter {
 public:
  virtual ~RecordWriter() = default;
  // One record of kRecordLength bytes, valid only during the call.
  virtual void Put(const uint8_t* Record) = 0;
};

// What the run's records did to their day file.
struct DayFileChange {
  enum class Kind { Unchanged, Created, Appended, Merged };
  Kind How = Kind::Unchanged;
  uint64_t Added = 0;         // records of the run the day file took
  uint64_t Replaced = 0;      // records of the file that gave way to one keeping all their samples
  uint64_t AlreadyThere = 0;  // records of the run whose samples the file keeps already
  // Places where a record of the run begins before its neighbour ends, by
  // more than half a sample: how many, and from the first one's start to
  // the last one's end.
  uint64_t Overlaps = 0;
  int64_t OverlapFrom = 0, OverlapTo = 0;
};

// Goes through the existing records from From on together with all of New:
// Out gets every record of the day file from record From on, up to the
// last record of New; the rest of the file follows unchanged. Returns the
// index of the first existing record after those gone through.
uint64_t MergeRecords(ExistingRecords& Old, uint64_t From, StagedOrder& New, RecordWriter& Out,
                      DayFileChange& Change);

}  // namespace drumlin
