// A look into a day file, while a run converts, for the records it keeps
// already, so that records the archive holds are never staged again (a run
// repeated over the same inputs writes nothing): an identical record, or
// records around it that hold all of its samples (record_cover.h), also
// the records of the day before that reach past midnight into its day. The
// look takes no lock: a day file only ever gains records, or records in
// place of ones whose samples they keep, so what it found kept stays kept,
// and whatever it cannot read with certainty it takes for missing, leaving
// the decision to the day file's change under its lock. A record is read
// where its place makes it a candidate only: where it starts no later than
// the file's last record, or overlaps it.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/day_context.h"
#include "archive/record_place.h"

namespace drumlin {

class DayFileLookup {
 public:
  // The day file Name of the folder FolderFd as it is now; a missing day
  // file keeps nothing of its own. Problem tells why the name cannot be a
  // day file (a symbolic link, no regular file); otherwise it stays empty.
  DayFileLookup(int FolderFd, const std::string& Name, std::string& Problem);
  ~DayFileLookup();
  DayFileLookup(const DayFileLookup&) = delete;
  DayFileLookup& operator=(const DayFileLookup&) = delete;

  // Whether the day file keeps every sample of Record, a record of its
  // stream and day, or the day file and those on either side (Beside, as
  // they are now) do. Scratch holds kRecordLength bytes for the records
  // read; lookups of several day files may share it.
  bool Keeps(const RecordPlace& Record, uint8_t* Scratch, DayContext& Beside);

 private:
  // Reads record Index; false when it cannot, or it is not a whole record
  // of the day file (a model for it is Record).
  bool Read(uint64_t Index, const RecordPlace& Model);
  // Whether the records of the file around Record, from At (the first that
  // starts no earlier) back and on, and those of the days on either side
  // hold all of its samples.
  bool HeldAround(const RecordPlace& Record, uint64_t At, DayContext& Beside);
  // Whether the records of the day before (where Record starts before all
  // of the file's, First) and of the next day hold the samples of Record
  // that the look at it misses.
  bool HeldBeside(const RecordPlace& Record, bool First, DayContext& Beside);

  // The records of the day before that reach past midnight, and the latest
  // end among them.
  struct DayBefore {
    std::vector<HeldRecord> Records;
    int64_t Reach = INT64_MIN;
  };

  int Fd_ = -1;
  uint64_t Count_ = 0;      // whole records when the look began
  int64_t LastStart_ = -1;  // of the last one, once read
  int64_t LastReach_ = 0;   // where it ends, less half a sample
  uint64_t Next_ = 0;       // where the next record looked for is expected
  // Read once a record near the day's start is looked for; never for most
  // day files.
  std::unique_ptr<DayBefore> Before_;
};

}  // namespace drumlin
