// The records a run makes for one day file, waiting for the end of the run
// in a file of their own in the day file's folder (a HiddenFile), so that
// the day file takes them all at once, whatever the order in which they
// were made, and the run's memory does not grow with them. The file goes
// with the run, or becomes the day file itself when the day file is new.
// The records a live archive commits every second may be held in memory
// instead, as long as a budget shared by all day files allows: the file is
// made only when the budget runs out, or when it is asked for.
#pragma once

#include <sys/uio.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/day_context.h"
#include "archive/hidden_file.h"
#include "archive/record_place.h"

namespace drumlin {

// Records that the staged records of all day files may hold in memory
// together.
struct HeldRecordsBudget {
  std::size_t Left = 0;
};

class StagedRecords {
 public:
  // A new, empty file in the folder FolderFd of the day file Name (which
  // must outlive the staged records); Path names the day file in messages. Raises StreamCreateError
  // naming the day file when the folder cannot take it (where records are held in memory: when the
  // file is made). Records are held in memory as long as Budget (which must outlive them) allows;
  // none without one.
  StagedRecords(int FolderFd, const std::string& Name, const std::string& Path,
                HeldRecordsBudget* Budget = nullptr);
  ~StagedRecords();

  // Writes Records after those held, in the order given. Raises
  // StreamWriteError naming the day file.
  void Add(std::span<const RecordPlace> Records);

  uint64_t Count() const { return Count_; }
  // The file that holds the records, made (and the records held in memory
  // written into it) where it is not there yet.
  int Fd() const;
  // Whether the records are held in memory, lying back to back at Held().
  bool InMemory() const { return !File_; }
  const uint8_t* Held() const { return Held_.data(); }
  // The earliest start held.
  int64_t FirstStart() const { return FirstStart_; }
  // Whether the records lie in the order of a day file with no two of one
  // start and none overlapping the one before, so that the file can be a
  // day file or its end as it stands.
  bool InDayFileOrder() const { return InOrder_; }
  // The latest end of the records held.
  int64_t LatestEnd() const { return LatestEnd_; }
  // The place of a record held, without its bytes, moved to the earliest
  // start. Raises StreamWriteError naming the day file where it cannot be
  // read back.
  RecordPlace First() const;

  // Reads Bytes bytes from record Position on into Into. Raises
  // StreamWriteError naming the day file where they cannot be read back.
  void Read(uint8_t* Into, uint64_t Position, std::size_t Bytes) const;

  // Adds to Into the records held whose samples go on past midnight, and
  // those that start before Until. Raises StreamWriteError naming the day
  // file where they cannot be read back.
  void PastMidnight(std::vector<HeldRecord>& Into, int64_t Shift) const;
  void StartingBefore(int64_t Until, std::vector<HeldRecord>& Into, int64_t Shift) const;

  // Makes the file the day file, where no file has its name yet: false,
  // errno set (EEXIST when a file has it), when it cannot.
  bool BecomeDayFile() {
    Fd();
    return File_->LinkAsDayFile();
  }

 private:
  // Writes the records lying back to back in Parts at the file's record
  // number At.
  void Write(std::vector<iovec>& Parts, uint64_t At) const;
  // The records that start before Until and end after EndingAfter.
  void StartingBefore(int64_t Until, std::vector<HeldRecord>& Into, int64_t Shift,
                      int64_t EndingAfter) const;

  int FolderFd_;
  const std::string& Name_;  // the day file's, which outlives its staging
  mutable std::optional<HiddenFile> File_;
  mutable std::vector<uint8_t> Held_;
  HeldRecordsBudget* Budget_;
  std::string Path_;
  uint64_t Count_ = 0;
  int64_t FirstStart_ = 0;
  int64_t LastStart_ = 0;
  int64_t LastReach_ = 0;  // where the record added last ends, less half a sample
  int64_t LatestEnd_ = 0;
  bool InOrder_ = true;
};

}  // namespace drumlin
