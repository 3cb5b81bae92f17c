// The records of a merge around the one at hand, in the day file's order:
// each is decided once no record still to come can change its fate (kept,
// or left out because records outranking it hold all of its samples, see
// record_cover.h), leaves in order once it and all before it are decided,
// and is forgotten once no record still to come can share an instant with
// it. Records still to come start no earlier than the next one's start,
// which every call is given.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "archive/record_cover.h"
#include "archive/record_merge.h"

namespace drumlin {

class MergeWindow {
 public:
  // Where a record comes from: the day file, the run, or a day file on
  // either side (whose records only hold samples of others).
  enum class Origin { DayFile, Run, Beside };
  // Takes every record that leaves, kept, in order.
  using Writer = std::function<void(const RecordPlace& Place, bool FromRun)>;

  MergeWindow(DayFileChange& Change, Writer Write) : Change_(Change), Write_(std::move(Write)) {}

  // A record of Origin, copied. One with the very bytes of a record held
  // is left out at once.
  void Add(const RecordPlace& Place, Origin From);

  // Decides, writes and forgets what records from NextStart on (INT64_MAX:
  // none) cannot change.
  void Settle(int64_t NextStart);

  // Whether a record of the day file starting at Start may change the fate
  // or the place of a record held, so that it must go through the window.
  bool Needs(int64_t Start) const;
  // The latest end of the records not yet decided; INT64_MIN when none.
  int64_t LatestUndecidedEnd() const;
  bool Empty() const { return Held_.empty(); }

 private:
  enum class Fate { Open, Kept, Dropped };
  struct Entry {
    std::unique_ptr<uint8_t[]> Bytes;
    RecordPlace Place;
    Origin From = Origin::DayFile;
    Fate Is = Fate::Open;
    bool Written = false;
    bool Tried = false;  // its samples decoded, or found untellable
    std::vector<int32_t> Samples;
  };

  // Decides Entry where records from NextStart on cannot change it.
  void Decide(Entry& E, int64_t NextStart);
  // Whether a record held that starts no later than E may hold E's first
  // sample: only then may E go.
  bool IsCandidate(const Entry& E);
  const std::vector<int32_t>* SamplesOf(Entry& E);
  void Count(const Entry& E);

  DayFileChange& Change_;
  Writer Write_;
  std::deque<Entry> Held_;  // in the day file's order
  std::vector<std::unique_ptr<uint8_t[]>> Spare_;
  SampleCover Cover_;
};

}  // namespace drumlin
