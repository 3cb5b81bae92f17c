// A look into a day file, while a run converts, for the records it keeps
// already, so that records the archive holds are never staged again (a run
// repeated over the same inputs writes nothing). The look takes no lock: a
// day file only ever gains records, or records in place of ones whose
// samples they keep, so what it found kept stays kept, and whatever it
// cannot read with certainty it takes for missing, leaving the decision to
// the day file's change under its lock.
#pragma once

#include <cstdint>
#include <string>

#include "archive/record_place.h"

namespace drumlin {

class DayFileLookup {
 public:
  // The day file Name of the folder FolderFd as it is now; a missing day
  // file keeps nothing. Problem tells why the name cannot be a day file (a
  // symbolic link, no regular file); otherwise it stays empty.
  DayFileLookup(int FolderFd, const std::string& Name, std::string& Problem);
  ~DayFileLookup();
  DayFileLookup(const DayFileLookup&) = delete;
  DayFileLookup& operator=(const DayFileLookup&) = delete;

  // Whether the day file keeps every sample of Record, a record of its
  // stream and day. Scratch holds kRecordLength bytes for the records
  // read; lookups of several day files may share it.
  bool Keeps(const RecordPlace& Record, uint8_t* Scratch);

 private:
  // Reads record Index into the scratch; false when it cannot, or it is
  // not a whole record of the day file (a model for it is Record).
  bool Read(uint64_t Index, const RecordPlace& Model);

  int Fd_ = -1;
  uint64_t Count_ = 0;            // whole records when the look began
  int64_t LastStart_ = -1;        // of the last one, once read
  uint64_t Next_ = 0;             // where the next record looked for is expected
  uint8_t* Record_ = nullptr;     // the scratch of the lookup under way
  uint64_t Loaded_ = UINT64_MAX;  // the record in it, within one lookup
  RecordPlace Place_;             // of that record
};

}  // namespace drumlin
