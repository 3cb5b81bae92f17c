// A day file of the archive taking a run's records for it, all at once, under
// its lock. At every instant a reader finds the file whole: records that all
// follow the file's last one are appended (the file grows by whole records,
// page by page); a new day file appears complete under its name; any other
// change writes a new file beside it, with the old one's owner, group and
// mode, and puts it in place with one rename once its data are on the disk.
// A write that fails leaves the file as it was.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "archive/archive_index.h"
#include "archive/day_context.h"
#include "archive/day_file_lock.h"
#include "archive/hidden_file.h"
#include "archive/record_merge.h"
#include "archive/staged_records.h"

namespace drumlin {

// The change of one day file by the run's records for it (Staged), for the
// day file Name of the folder FolderFd (named Path in messages), in two
// steps: Start puts the records in, all of it where they are appended or
// the day file is new; a merge's new file is written and sent on its way
// to the disk, and Finish puts it in place once it is there. The day file
// stays locked in between, so that merges of several day files reach the
// disk together. Both raise StreamError naming the day file: it cannot be
// created, locked, read or written, is a link or no regular file, or holds
// records of another kind; the day file is then as it was. Where Index is
// given, it is told of the change (as DayFile, the day file's path below
// the archive's folder) while the day file is still locked. Beside, where
// given, holds the records of the day files on either side whose samples
// reach across midnight into this day.
class DayFileCommit {
 public:
  DayFileCommit(int FolderFd, const std::string& Name, const std::string& Path,
                StagedRecords& Staged, ArchiveIndex* Index = nullptr,
                std::string DayFile = std::string(), std::unique_ptr<DayContext> Beside = nullptr);
  ~DayFileCommit();
  DayFileCommit(const DayFileCommit&) = delete;
  DayFileCommit& operator=(const DayFileCommit&) = delete;

  // Where the run has no records for the day file (Staged is empty), but
  // its records for the day files on either side reach into this day
  // (Beside's RunReachBefore and RunStartAfter), Start looks at the day
  // file's records there anew, Model being the header of a record of its
  // stream and day; otherwise it does nothing without records.
  void LookAgain(const RecordHeader& Model) { Model_ = Model; }

  void Start();
  // Whether a merge waits for Finish.
  bool Waiting() const { return Replacement_ != nullptr; }
  void Finish();

  const DayFileChange& Change() const { return Change_; }

 private:
  // Tells the index of the change, the day file read through Fd.
  void TellIndex(int Fd, uint64_t SizeBefore);

  int FolderFd_;
  std::string Name_;
  std::string Path_;
  StagedRecords& Staged_;
  DayFileLock Lock_;
  std::unique_ptr<HiddenFile> Replacement_;
  DayFileChange Change_;
  ArchiveIndex* Index_;
  std::string DayFile_;
  uint64_t SizeBefore_ = 0;
  std::unique_ptr<DayContext> Beside_;
  std::optional<RecordHeader> Model_;
};

// The hidden name ".NAME.new" beside the day file Name that an earlier
// version of the archive gave a new file, under the day file's lock, before
// it replaced the day file: a process killed at that instant left it.
std::string EarlierTemporaryName(const std::string& Name);

}  // namespace drumlin
