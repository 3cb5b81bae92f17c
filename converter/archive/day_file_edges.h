// The records at either end of the day file of a neighbouring day, read
// without its lock for the records of the day at hand whose samples they
// may hold: a day file only ever gains records, or records in place of ones
// whose samples they keep, so the samples of whatever is read stay in the
// archive. A missing day file has no records; what cannot be read with
// certainty (a record of another stream or day, a file that ends early) is
// passed over.
#pragma once

#include <string>
#include <vector>

#include "archive/day_context.h"
#include "records/record_header.h"

namespace drumlin {

// A header of a record of the day file Key names (its codes, year and day
// of the year; nothing else).
RecordHeader DayModel(const DayFileKey& Key);

// The header of a record of the same stream Days days later (or earlier,
// below 0): its codes with that day's year and day of the year.
RecordHeader DayBeside(const RecordHeader& Header, int Days);

class DayFileEdges {
 public:
  // The day file Name of the folder FolderFd (none where FolderFd is -1),
  // whose records are of Model's stream and day.
  DayFileEdges(int FolderFd, const std::string& Name, const RecordHeader& Model);
  ~DayFileEdges();
  DayFileEdges(const DayFileEdges&) = delete;
  DayFileEdges& operator=(const DayFileEdges&) = delete;

  // Adds to Into the records at its end whose samples go on past its
  // midnight, their times moved by Shift ticks.
  void PastMidnight(int64_t Shift, std::vector<HeldRecord>& Into);
  // Adds to Into the records at its beginning that start before Until (in
  // the ticks of its own day), their times moved by Shift ticks.
  void StartingBefore(int64_t Until, int64_t Shift, std::vector<HeldRecord>& Into);

 private:
  // Reads record Index into Record_; false where it is not a whole record
  // of the day file.
  bool Read(uint64_t Index);

  int Fd_ = -1;
  uint64_t Count_ = 0;
  uint8_t Model_[kRecordHeaderLength]{};
  uint8_t Record_[kRecordLength]{};
};

}  // namespace drumlin
