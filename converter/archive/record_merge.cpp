#include "archive/record_merge.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include "archive/merge_window.h"

namespace drumlin {

namespace {

// Watches the records as they go out for overlaps that involve a record of
// the run.
class OverlapWatch {
 public:
  explicit OverlapWatch(DayFileChange& Change) : Change_(Change) {}

  void See(const RecordPlace& Place, bool IsNew) {
    if (Previous_ && (IsNew || PreviousIsNew_) && Overlaps(*Previous_, Place)) {
      const int64_t End = std::min(Previous_->End, Place.End);
      if (Change_.Overlaps++ == 0) Change_.OverlapFrom = Place.Start;
      Change_.OverlapTo = std::max(Change_.OverlapTo, End);
    }
    Previous_ = Place;
    Previous_->Bytes = nullptr;
    PreviousIsNew_ = IsNew;
  }

 private:
  DayFileChange& Change_;
  std::optional<RecordPlace> Previous_;
  bool PreviousIsNew_ = false;
};

// The first of the records at the file's end that end after NextDay, the
// start of the run's first record of the next day (those records may now
// go); Count() where none do.
uint64_t FirstReachingNextDay(ExistingRecords& Old, int64_t NextDay) {
  uint64_t From = Old.Count();
  while (From > 0) {
    const RecordPlace Before = Old.HeaderPlace(From - 1);
    if (Before.End - Before.HalfSample <= NextDay) break;
    --From;
  }
  return From;
}

}  // namespace

uint64_t FirstToGoThrough(ExistingRecords& Old, int64_t FirstNew, const DayContext* Context) {
  if (Old.Count() == 0) return 0;
  const RecordPlace First = Old.HeaderPlace(0);
  if (Context && Context->RunReachBefore() > First.Start + First.HalfSample) return 0;
  uint64_t From = Old.FirstAtOrAfter(FirstNew);
  if (Context) From = std::min(From, FirstReachingNextDay(Old, Context->RunStartAfter()));
  // Records that overlap the first one gone through, and those that
  // overlap them.
  int64_t Reach = From < Old.Count() ? std::min(FirstNew, Old.HeaderPlace(From).Start) : FirstNew;
  for (; From > 0; --From) {
    const RecordPlace Before = Old.HeaderPlace(From - 1);
    if (Before.End - Before.HalfSample <= Reach) break;
    Reach = Before.Start;
  }
  return From;
}

uint64_t MergeRecords(ExistingRecords& Old, uint64_t From, StagedOrder& New, RecordWriter& Out,
                      DayFileChange& Change, DayContext* Context) {
  OverlapWatch Watch(Change);
  if (From > 0) Watch.See(Old.HeaderPlace(From - 1), false);
  MergeWindow Window(Change, [&](const RecordPlace& Place, bool FromRun) {
    Watch.See(Place, FromRun);
    Out.Put(Place.Bytes);
  });
  std::vector<HeldRecord> Beside;
  // The day before's records, where they may reach the first record gone
  // through.
  bool LookedBefore = From != 0 || !Context;
  const auto LookBefore = [&](const RecordPlace& First) {
    if (LookedBefore) return;
    LookedBefore = true;
    if (!NearDayStart(First)) return;
    Context->RecordsBefore(Beside);
    for (const HeldRecord& B : Beside) Window.Add(B.Place, MergeWindow::Origin::Beside);
    Beside.clear();
  };
  // How far the run's records (and those of the day before) reach: the
  // day file's records up to there may go.
  int64_t RunReach = Context ? Context->RunReachBefore() : INT64_MIN;
  // Whether the file's last records reach the run's records of the next
  // day: then the merge goes through to the file's end.
  const bool ToTheEnd =
      Context && FirstReachingNextDay(Old, Context->RunStartAfter()) < Old.Count();
  uint64_t I = From;
  while (true) {
    std::optional<RecordPlace> There;
    if (I < Old.Count()) There = Old.HeaderPlace(I);
    if (!New.Done() && (!There || New.Current().Start < There->Start)) {
      const RecordPlace& Record = New.Current();
      LookBefore(Record);
      Window.Settle(Record.Start);
      RunReach = std::max(RunReach, Record.End);
      Window.Add(Record, MergeWindow::Origin::Run);
      New.Advance();
      continue;
    }
    if (!There) break;
    if (New.Done() && !ToTheEnd && There->Start + There->HalfSample >= RunReach &&
        !Window.Needs(There->Start))
      break;
    LookBefore(*There);
    Window.Settle(There->Start);
    Window.Add(Old.Place(I), MergeWindow::Origin::DayFile);
    ++I;
  }
  // Records whose samples go on past midnight wait for those of the next
  // day that may hold them.
  if (Context && I == Old.Count() && Window.LatestUndecidedEnd() > kTicksPerDay) {
    Context->RecordsAfter(Window.LatestUndecidedEnd(), Beside);
    for (const HeldRecord& B : Beside) Window.Add(B.Place, MergeWindow::Origin::Beside);
  }
  Window.Settle(INT64_MAX);
  if (I < Old.Count()) Watch.See(Old.HeaderPlace(I), false);  // the last one against the next
  return I;
}

}  // namespace drumlin
