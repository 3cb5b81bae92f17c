// The records a day file holds and the run's records for it, gone through
// together in the day file's order: by start, and records of one start by
// their bytes. A record is left out only where records that outrank it hold
// every one of its samples (record_cover.h): records of the day file, of
// the run, or of the day files on either side whose records reach across
// midnight (DayContext). All others stay, and every place where a record of
// the run overlaps its neighbour is counted. Samples are decoded only where
// a record's place makes it a candidate: another record of its stream that
// starts no later than it does still runs at its start.
#pragma once

#include <cstdint>

#include "archive/day_context.h"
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
  uint64_t Replaced = 0;      // records of the file that gave way to ones keeping all their samples
  uint64_t AlreadyThere = 0;  // records of the run whose samples the file keeps already
  // Places where a record of the run begins before its neighbour ends, by
  // more than half a sample: how many, and from the first one's start to
  // the last one's end.
  uint64_t Overlaps = 0;
  int64_t OverlapFrom = 0, OverlapTo = 0;
};

// The first record of the day file that a merge of the run's records from
// FirstNew on (INT64_MAX: the run has none for it) goes through: the first
// that starts at FirstNew or later, and before it every record that
// overlaps the one after it into the run's; the first record of the file
// where the run's records of the day before reach it, and the last ones
// where they reach into the run's records of the next day (Context, which
// may be null).
uint64_t FirstToGoThrough(ExistingRecords& Old, int64_t FirstNew, const DayContext* Context);

// Goes through the existing records from From on together with all of New:
// Out gets every record of the day file from record From on, up to the
// last one that the run's records (and those of the days on either side,
// Context, which may be null) may leave out; the rest of the file follows
// unchanged. Returns the index of the first existing record after those
// gone through. Raises what reading Old or New raises.
uint64_t MergeRecords(ExistingRecords& Old, uint64_t From, StagedOrder& New, RecordWriter& Out,
                      DayFileChange& Change, DayContext* Context = nullptr);

}  // namespace drumlin
