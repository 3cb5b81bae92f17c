/*
 * Gathers, for one day file, what its neighbouring days hold that bears on it. RecordsBefore and
 * RecordsAfter read the day files before and after through DayFileEdges, then add the run's
 * records still waiting for those days, passing each an offset of one day so that the records come
 * out in this day's terms. RunReachBefore and RunStartAfter join what SetRunReach gave with what
 * still waits.
 */
#include "archive/day_neighbours.h"

#include <fcntl.h>

#include <algorithm>

#include "archive/day_file_edges.h"
#include "archive/sds_names.h"

namespace drumlin {

DayNeighbours::DayNeighbours(ArchiveFolders& Folders, int FolderFd, const RecordHeader& Model)
    : Folders_(Folders), FolderFd_(FolderFd), Model_(Model) {}

RecordHeader DayNeighbours::Day(int Days) const { return DayBeside(Model_, Days); }

FolderHandle DayNeighbours::FolderOf(const RecordHeader& Beside, std::string& Name) {
  const StreamCodes Codes = CodesOf(Beside);
  Name = DayFileName(Codes, Beside.Year, Beside.DayOfYear);
  // A day of the same year lies in the same folder, so that folder is duplicated for the handle
  // rather than looked up anew.
  if (Beside.Year == Model_.Year) return FolderHandle(::fcntl(FolderFd_, F_DUPFD_CLOEXEC, 0));
  return Folders_.Find(DayFolder(Codes, Beside.Year));
}

void DayNeighbours::RecordsBefore(std::vector<HeldRecord>& Into) {
  const RecordHeader Before = Day(-1);
  std::string Name;
  const FolderHandle Folder = FolderOf(Before, Name);
  const std::size_t Had = Into.size();
  DayFileEdges(Folder.Fd(), Name, Before).PastMidnight(-kTicksPerDay, Into);
  if (RunBefore_) RunBefore_->PastMidnight(Into, -kTicksPerDay);
  if (!SeenBefore_) return;
  // INT64_MAX marks that nothing was read yet; the first read starts from INT64_MIN so that the
  // maximum below counts only records it found.
  if (*SeenBefore_ == INT64_MAX) *SeenBefore_ = INT64_MIN;
  for (std::size_t I = Had; I < Into.size(); ++I)
    *SeenBefore_ = std::max(*SeenBefore_, Into[I].Place.End - Into[I].Place.HalfSample);
}

void DayNeighbours::RecordsAfter(int64_t Until, std::vector<HeldRecord>& Into) {
  const RecordHeader After = Day(1);
  std::string Name;
  const FolderHandle Folder = FolderOf(After, Name);
  DayFileEdges(Folder.Fd(), Name, After).StartingBefore(Until - kTicksPerDay, kTicksPerDay, Into);
  if (RunAfter_) RunAfter_->StartingBefore(Until - kTicksPerDay, Into, kTicksPerDay);
}

int64_t DayNeighbours::RunReachBefore() const {
  int64_t Reach = ReachBefore_;
  // Waiting records reach into this day only where their latest end passes midnight; less a day, a
  // latest end of kTicksPerDay + 500 gives 500.
  if (RunBefore_ && RunBefore_->Count() > 0 && RunBefore_->LatestEnd() > kTicksPerDay)
    Reach = std::max(Reach, RunBefore_->LatestEnd() - kTicksPerDay);
  return Reach;
}

int64_t DayNeighbours::RunStartAfter() const {
  int64_t Start = StartAfter_;
  // A day later in this day's terms: a first start of 300 gives kTicksPerDay + 300.
  if (RunAfter_ && RunAfter_->Count() > 0)
    Start = std::min(Start, RunAfter_->FirstStart() + kTicksPerDay);
  return Start;
}

}  // namespace drumlin
