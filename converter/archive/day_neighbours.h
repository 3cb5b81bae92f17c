// The day files on either side of one day file of the archive, and the
// run's records waiting for them, as a merge into that day file or a look
// into it sees them (DayContext): the records of the day before whose
// samples go on past midnight, and those of the next day that start before
// a record of this day ends. The day files are read without their locks
// (see day_file_edges.h) and their folders are never made.
#pragma once

#include <string>

#include "archive/archive_folders.h"
#include "archive/day_context.h"
#include "archive/staged_records.h"
#include "records/record_header.h"

namespace drumlin {

class DayNeighbours : public DayContext {
 public:
  // The neighbours of the day of Model (a record header of the day file's
  // stream and day), whose day file lies in the folder FolderFd of the
  // archive below Folders; both must outlive the object.
  DayNeighbours(ArchiveFolders& Folders, int FolderFd, const RecordHeader& Model);

  // The run's records waiting for the day files of the day before and of
  // the next day (null where there are none); they must outlive their use.
  void SetRunRecords(const StagedRecords* Before, const StagedRecords* After) {
    RunBefore_ = Before;
    RunAfter_ = After;
  }
  // Where records the run put in the day files on either side already
  // reach into this day (see DayContext), beside those still waiting.
  void SetRunReach(int64_t ReachBefore, int64_t StartAfter) {
    ReachBefore_ = ReachBefore;
    StartAfter_ = StartAfter;
  }
  // Where RecordsBefore is to note how far the day before's records it
  // read reach (the latest end less half a sample; INT64_MIN where none
  // passes midnight); it must outlive the object.
  void NoteReachBefore(int64_t* Reach) { SeenBefore_ = Reach; }

  // The header of a record of the day Days away.
  RecordHeader Day(int Days) const;

  void RecordsBefore(std::vector<HeldRecord>& Into) override;
  void RecordsAfter(int64_t Until, std::vector<HeldRecord>& Into) override;
  int64_t RunReachBefore() const override;
  int64_t RunStartAfter() const override;

 private:
  // The folder and name of the day file Days away; the folder's handle is
  // empty where it is not there.
  FolderHandle FolderOf(const RecordHeader& Beside, std::string& Name);

  ArchiveFolders& Folders_;
  int FolderFd_;
  RecordHeader Model_;
  const StagedRecords* RunBefore_ = nullptr;
  const StagedRecords* RunAfter_ = nullptr;
  int64_t ReachBefore_ = INT64_MIN, StartAfter_ = INT64_MAX;
  int64_t* SeenBefore_ = nullptr;
};

}  // namespace drumlin
