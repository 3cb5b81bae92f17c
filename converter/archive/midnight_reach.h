// Where a run's records reach across midnight, noted as each day file takes
// them: the records of one stream's day files on either side of midnight
// may hold samples of each other's (record_cover.h). A day file's change
// sees its neighbours as the run leaves them: the day files beside it, the
// run's records still waiting for them, and how far the run's records
// already in them reach into its day. At the end of the run, the day files
// beside those the run changed that it brought nothing for are looked at
// anew where its records reach into them.
#pragma once

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "archive/archive_folders.h"
#include "archive/archive_index.h"
#include "archive/day_neighbours.h"
#include "archive/record_merge.h"
#include "archive/record_place.h"
#include "archive/staged_records.h"

namespace drumlin {

class MidnightReach {
 public:
  // The run's records still waiting for the day file Key; null where none.
  using WaitingRecords = std::function<const StagedRecords*(const DayFileKey& Key)>;
  using Teller = std::function<void(const std::string& Name, const DayFileChange& Change)>;

  // The archive below Folders; both must outlive the object.
  MidnightReach(ArchiveFolders& Folders, WaitingRecords Waiting)
      : Folders_(Folders), Waiting_(std::move(Waiting)) {}

  // The neighbours of the day file Key (in the folder FolderFd) as a change
  // of it sees them now.
  std::unique_ptr<DayNeighbours> Of(const DayFileKey& Key, int FolderFd);

  // Notes where the run's records for the day file Key reach, as it takes
  // them. Raises StreamWriteError naming the day file where they cannot be
  // read back.
  void Note(const DayFileKey& Key, const StagedRecords& Staged);

  // Looks anew at the day files beside those noted that the run brought
  // nothing for, where the run's records reach into them, in the order of
  // their paths; tells Tell of each that changes, and Index (where given)
  // as of any change. Then forgets what was noted. Raises StreamError
  // naming a day file that fails; a day file this process could not change
  // (see WhyDayFileCannotChange) is left as it is.
  void LookAgain(ArchiveIndex* Index, const Teller& Tell);

 private:
  // The place of the earliest of the run's records for a day file (its
  // start the earliest of every time it took records in the run), and the
  // latest end among them.
  struct Reach {
    RecordPlace First{nullptr, INT64_MAX};
    int64_t LatestEnd = INT64_MIN;
    // How far the records of the day before that its change read reach
    // (see DayNeighbours::NoteReachBefore); INT64_MAX where none were read.
    int64_t SeenBefore = INT64_MAX;
  };

  // Shows Beside, of the day of Key, the run's records for the days on
  // either side.
  void Show(const DayFileKey& Key, DayNeighbours& Beside) const;
  void LookAgainAt(const std::string& DayFile, const DayFileKey& Key, ArchiveIndex* Index,
                   const Teller& Tell);

  ArchiveFolders& Folders_;
  WaitingRecords Waiting_;
  // Only day files whose run's records reach across midnight.
  std::unordered_map<DayFileKey, Reach, DayFileKeyHash> Reached_;
};

}  // namespace drumlin
