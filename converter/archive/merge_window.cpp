#include "archive/merge_window.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "archive/record_samples.h"

namespace drumlin {

void MergeWindow::Add(const RecordPlace& Place, Origin From) {
  for (const Entry& E : Held_) {
    if (E.Place.Start == Place.Start &&
        std::memcmp(E.Bytes.get(), Place.Bytes, kRecordLength) == 0) {
      Entry Twin;
      Twin.From = From;
      Twin.Is = Fate::Dropped;
      Count(Twin);
      return;
    }
  }
  Entry Added;
  if (Spare_.empty()) {
    Added.Bytes = std::make_unique_for_overwrite<uint8_t[]>(kRecordLength);
  } else {
    Added.Bytes = std::move(Spare_.back());
    Spare_.pop_back();
  }
  std::memcpy(Added.Bytes.get(), Place.Bytes, kRecordLength);
  Added.Place = Place;
  Added.Place.Bytes = Added.Bytes.get();
  Added.From = From;
  // Records come by start; of one start, the one whose bytes sort first
  // goes first.
  auto At = Held_.end();
  while (At != Held_.begin() && SortsBefore(Added.Place, std::prev(At)->Place)) --At;
  Held_.insert(At, std::move(Added));
}

bool MergeWindow::IsCandidate(const Entry& E) {
  Cover_.Begin(E.Place);
  for (const Entry& W : Held_)
    if (&W != &E && W.Place.Start <= E.Place.Start && Cover_.MayHold(W.Place)) return true;
  return false;
}

const std::vector<int32_t>* MergeWindow::SamplesOf(Entry& E) {
  if (!E.Tried) {
    E.Tried = true;
    DecodeSamples(E.Bytes.get(), E.Samples);
  }
  return E.Samples.empty() ? nullptr : &E.Samples;
}

void MergeWindow::Decide(Entry& E, int64_t NextStart) {
  // A record still to come of the same start may hold its first sample.
  if (NextStart <= E.Place.Start) return;
  if (!IsCandidate(E)) {
    E.Is = Fate::Kept;
    return;
  }
  // Records still to come may hold its later samples.
  if (NextStart != INT64_MAX && NextStart < E.Place.End - E.Place.HalfSample) return;
  Cover_.Begin(E.Place);
  bool Complete = false;
  for (Entry& W : Held_) {
    if (&W == &E || !Cover_.MayHold(W.Place)) continue;
    const std::vector<int32_t>* Samples = SamplesOf(W);
    if (Samples && Cover_.Take(W.Place, *Samples)) {
      Complete = true;
      break;
    }
  }
  E.Is = Complete ? Fate::Dropped : Fate::Kept;
}

void MergeWindow::Count(const Entry& E) {
  if (E.From == Origin::Beside) return;
  const bool FromRun = E.From == Origin::Run;
  if (E.Is == Fate::Kept)
    Change_.Added += FromRun ? 1 : 0;
  else if (FromRun)
    ++Change_.AlreadyThere;
  else
    ++Change_.Replaced;
}

void MergeWindow::Settle(int64_t NextStart) {
  for (Entry& E : Held_)
    if (E.Is == Fate::Open && E.From != Origin::Beside) Decide(E, NextStart);
  // Out in order, up to the first record not decided, or one that a
  // record still to come of the same start may go before.
  for (Entry& E : Held_) {
    if (E.From == Origin::Beside || E.Written) continue;
    if (E.Is == Fate::Open || E.Place.Start >= NextStart) break;
    E.Written = true;
    Count(E);
    if (E.Is == Fate::Kept) Write_(E.Place, E.From == Origin::Run);
  }
  // A record ending by the earliest start of those still to decide or to
  // come shares no instant with them.
  int64_t Horizon = NextStart;
  for (const Entry& E : Held_)
    if (E.From != Origin::Beside && !E.Written) Horizon = std::min(Horizon, E.Place.Start);
  while (!Held_.empty() && (Held_.front().Written || Held_.front().From == Origin::Beside) &&
         Held_.front().Place.End <= Horizon) {
    Spare_.push_back(std::move(Held_.front().Bytes));
    Held_.pop_front();
  }
}

bool MergeWindow::Needs(int64_t Start) const {
  for (const Entry& E : Held_) {
    if (E.From == Origin::Beside || E.Written) continue;
    if (E.Place.Start == Start) return true;
    if (E.Is == Fate::Open && Start < E.Place.End - E.Place.HalfSample) return true;
  }
  return false;
}

int64_t MergeWindow::LatestUndecidedEnd() const {
  int64_t Latest = INT64_MIN;
  for (const Entry& E : Held_)
    if (E.From != Origin::Beside && E.Is == Fate::Open) Latest = std::max(Latest, E.Place.End);
  return Latest;
}

}  // namespace drumlin
