#include "archive/record_merge.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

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

// The records of one start, from the file and from the run, reduced to
// those the day file keeps, in their order.
class StartGroup {
 public:
  void Clear() { Members_.clear(); }

  void Add(const RecordPlace& Place, bool IsNew) {
    if (Members_.size() == Storage_.size())
      Storage_.push_back(std::make_unique_for_overwrite<uint8_t[]>(kRecordLength));
    uint8_t* Bytes = Storage_[Members_.size()].get();
    std::memcpy(Bytes, Place.Bytes, kRecordLength);
    Member M{Place, IsNew};
    M.Place.Bytes = Bytes;
    Members_.push_back(M);
  }

  // Leaves out every record that another keeps all the samples of, then
  // sorts the rest by their bytes, counting into Change.
  void Reduce(DayFileChange& Change) {
    std::vector<Member> Kept;
    for (const Member& Candidate : Members_) {
      const auto KeepsIt = [&](const Member& K) {
        return KeepsEverySampleOf(K.Place, Candidate.Place);
      };
      if (std::any_of(Kept.begin(), Kept.end(), KeepsIt)) {
        Dropped(Candidate, Change);
        continue;
      }
      std::erase_if(Kept, [&](const Member& K) {
        if (!KeepsEverySampleOf(Candidate.Place, K.Place)) return false;
        Dropped(K, Change);
        return true;
      });
      Kept.push_back(Candidate);
    }
    for (const Member& K : Kept)
      if (K.IsNew) ++Change.Added;
    std::sort(Kept.begin(), Kept.end(),
              [](const Member& A, const Member& B) { return SortsBefore(A.Place, B.Place); });
    Members_ = std::move(Kept);
  }

  template <typename Visit>
  void ForEach(Visit Each) const {
    for (const Member& M : Members_) Each(M.Place, M.IsNew);
  }

 private:
  struct Member {
    RecordPlace Place;
    bool IsNew;
  };

  static void Dropped(const Member& M, DayFileChange& Change) {
    if (M.IsNew)
      ++Change.AlreadyThere;
    else
      ++Change.Replaced;
  }

  std::vector<Member> Members_;
  std::vector<std::unique_ptr<uint8_t[]>> Storage_;  // one record each, kept from group to group
};

}  // namespace

uint64_t MergeRecords(ExistingRecords& Old, uint64_t From, StagedOrder& New, RecordWriter& Out,
                      DayFileChange& Change) {
  OverlapWatch Watch(Change);
  const auto Emit = [&](const RecordPlace& Place, bool IsNew) {
    Watch.See(Place, IsNew);
    Out.Put(Place.Bytes);
  };
  if (From > 0) Watch.See(Old.HeaderPlace(From - 1), false);
  const auto OldStartsAt = [&](uint64_t I, int64_t Start) {
    return I < Old.Count() && Old.HeaderPlace(I).Start == Start;
  };
  uint64_t I = From;
  StartGroup Group;
  while (!New.Done()) {
    const int64_t Start = New.Current().Start;
    for (; I < Old.Count(); ++I) {
      const RecordPlace There = Old.Place(I);
      if (There.Start >= Start) break;
      Emit(There, false);
    }
    if (!OldStartsAt(I, Start) && New.NextStart() != Start) {
      // Alone at its start, as nearly every record is.
      ++Change.Added;
      Emit(New.Current(), true);
      New.Advance();
      continue;
    }
    Group.Clear();
    for (; OldStartsAt(I, Start); ++I) Group.Add(Old.Place(I), false);
    for (; !New.Done() && New.Current().Start == Start; New.Advance())
      Group.Add(New.Current(), true);
    Group.Reduce(Change);
    Group.ForEach(Emit);
  }
  if (I < Old.Count()) Watch.See(Old.HeaderPlace(I), false);  // the last one against the next
  return I;
}

}  // namespace drumlin
