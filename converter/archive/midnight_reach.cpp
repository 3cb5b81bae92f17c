/*
 * Notes, for each day file the run changes, where its records reach across midnight, and builds
 * from these notes the DayNeighbours that a change of that day file sees: the run's records
 * waiting for the days on either side, and how far records the run already put there reach into
 * this day. LookAgain gathers the neighbouring day files the run brought nothing for, sorts them
 * by path, and makes a change without new records to each one whose edge records run into the
 * run's. It then forgets all notes, so notes made after it start afresh.
 */
#include "archive/midnight_reach.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "archive/day_file.h"
#include "archive/day_file_edges.h"
#include "archive/sds_names.h"

namespace drumlin {

namespace {

DayFileKey KeyOf(const RecordHeader& Day) {
  uint8_t Header[kRecordHeaderLength];
  // The key comes from a serialized header, so it matches the keys made from records read from
  // files.
  SerializeHeader(Day, Header);
  return DayFileKeyOf(Header);
}

}  // namespace

std::unique_ptr<DayNeighbours> MidnightReach::Of(const DayFileKey& Key, int FolderFd) {
  auto Beside = std::make_unique<DayNeighbours>(Folders_, FolderFd, DayModel(Key));
  Show(Key, *Beside);
  // Only a noted day file gets a place where its change records how far the day before reaches;
  // LookAgain reads that place.
  if (const auto Found = Reached_.find(Key); Found != Reached_.end())
    Beside->NoteReachBefore(&Found->second.SeenBefore);
  return Beside;
}

void MidnightReach::Show(const DayFileKey& Key, DayNeighbours& Beside) const {
  const StagedRecords* Run[2] = {nullptr, nullptr};
  int64_t ReachBefore = INT64_MIN, StartAfter = INT64_MAX;
  for (const int Days : {-1, 1}) {
    const DayFileKey Next = KeyOf(DayBeside(DayModel(Key), Days));
    // The bool index puts the day before at 0 and the next day at 1.
    Run[Days > 0] = Waiting_(Next);
    const auto Found = Reached_.find(Next);
    if (Found == Reached_.end()) continue;
    // Less a day, the latest end is in this day's terms; records that end by midnight leave
    // ReachBefore at INT64_MIN.
    if (Days < 0 && Found->second.LatestEnd > kTicksPerDay)
      ReachBefore = Found->second.LatestEnd - kTicksPerDay;
    if (Days > 0) StartAfter = Found->second.First.Start + kTicksPerDay;
  }
  Beside.SetRunRecords(Run[0], Run[1]);
  Beside.SetRunReach(ReachBefore, StartAfter);
}

void MidnightReach::Note(const DayFileKey& Key, const StagedRecords& Staged) {
  const RecordPlace First = Staged.First();
  // Records that neither pass midnight nor start near the day's start touch no neighbour, so
  // nothing is noted for them.
  if (Staged.LatestEnd() <= kTicksPerDay && !NearDayStart(First)) return;
  Reach& Mine = Reached_[Key];
  if (First.Start < Mine.First.Start) Mine.First = First;
  Mine.LatestEnd = std::max(Mine.LatestEnd, Staged.LatestEnd());
  Mine.SeenBefore = INT64_MAX;  // this change reads the day before anew, if at all
}

void MidnightReach::LookAgain(ArchiveIndex* Index, const Teller& Tell) {
  std::vector<std::pair<std::string, DayFileKey>> Beside;
  for (const auto& [Key, Mine] : Reached_) {
    for (const int Days : {-1, 1}) {
      // Past midnight the next day is concerned; near the day's start the day before is.
      if (Days > 0 ? Mine.LatestEnd <= kTicksPerDay : !NearDayStart(Mine.First)) continue;
      // The change read the day before's records: none reached the run's.
      if (Days < 0 && Mine.SeenBefore != INT64_MAX && Mine.SeenBefore <= Mine.First.Start) continue;
      const RecordHeader Day = DayBeside(DayModel(Key), Days);
      const DayFileKey Next = KeyOf(Day);
      // A day file the run took records for had its own change, which already saw its neighbours.
      if (Reached_.count(Next) > 0) continue;
      const StreamCodes Codes = CodesOf(Day);
      Beside.emplace_back(
          DayFolder(Codes, Day.Year) + "/" + DayFileName(Codes, Day.Year, Day.DayOfYear), Next);
    }
  }
  std::sort(Beside.begin(), Beside.end(),
            [](const auto& A, const auto& B) { return A.first < B.first; });
  for (const auto& [DayFile, Key] : Beside) LookAgainAt(DayFile, Key, Index, Tell);
  Reached_.clear();
}

void MidnightReach::LookAgainAt(const std::string& DayFile, const DayFileKey& Key,
                                ArchiveIndex* Index, const Teller& Tell) {
  const std::size_t Slash = DayFile.rfind('/');
  const std::string Folder = DayFile.substr(0, Slash), Name = DayFile.substr(Slash + 1);
  const FolderHandle FolderFd = Folders_.Find(Folder);
  if (!FolderFd) return;
  std::unique_ptr<DayNeighbours> Beside = Of(Key, FolderFd.Fd());
  // Only where a record at its edge runs into the run's records beside it,
  // read without its lock: otherwise none of its records can go.
  std::vector<HeldRecord> Edge;
  DayFileEdges Edges(FolderFd.Fd(), Name, DayModel(Key));
  const int64_t ReachBefore = Beside->RunReachBefore(), StartAfter = Beside->RunStartAfter();
  // Each bound is read only where it is known: the edge records past midnight face the next day,
  // and those starting before the reach face the day before.
  if (StartAfter != INT64_MAX) Edges.PastMidnight(0, Edge);
  if (ReachBefore != INT64_MIN) Edges.StartingBefore(ReachBefore, 0, Edge);
  const bool RunsInto = std::any_of(Edge.begin(), Edge.end(), [&](const HeldRecord& R) {
    // A record runs into them where its first sample lies before the day before's reach, or its
    // last sample lies after the next day's first start.
    return R.Place.Start + R.Place.HalfSample < ReachBefore ||
           R.Place.End - R.Place.HalfSample > StartAfter;
  });
  // A day file this process may not change is left as it is, without an error.
  if (!RunsInto || !WhyDayFileCannotChange(FolderFd.Fd(), Name).empty()) return;
  const std::string Path = Folders_.Folder() + DayFile;
  if (Index) Index->WillChange({DayFile});
  // With no staged records, the commit only weighs the day file's own records against its
  // neighbours.
  StagedRecords None(FolderFd.Fd(), Name, Path);
  DayFileCommit Commit(FolderFd.Fd(), Name, Path, None, Index, DayFile, std::move(Beside));
  Commit.LookAgain(DayModel(Key));
  Commit.Start();
  Commit.Finish();
  if (Commit.Change().How != DayFileChange::Kind::Unchanged) Tell(Name, Commit.Change());
  if (Index) Index->CommitDone();
}

}  // namespace drumlin
