// An account of what the archive's day files hold, kept beside them (a time
// series index): told of the day files a run is about to change, then of
// each one it changed while the run still holds that day file's lock, so
// that the account follows every day file in the order its changes happen.
// An account that cannot be kept never stops the archive: its calls do not
// raise, and the account remembers what went wrong for the run to tell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/record_merge.h"

namespace drumlin {

// Descriptors an account may hold open at once beside the archive's own
// while a run stages records (see Staged): the archive leaves them free.
inline constexpr int kIndexDescriptorsAtOnce = 16;

class ArchiveIndex {
 public:
  virtual ~ArchiveIndex() = default;

  // Before any of DayFiles (paths below the archive's folder,
  // "2024/XX/DM07/HHZ.D/XX.DM07..HHZ.D.2024.123") may change: a process
  // killed between a day file and its account leaves the day file known
  // to need a look.
  virtual void WillChange(const std::vector<std::string>& DayFiles) = 0;

  // DayFile now holds the run's records, as Change tells; Fd reads it as
  // it is, and no other process can change it until the call returns. An
  // appended day file held SizeBefore bytes before the run's records.
  virtual void Changed(const std::string& DayFile, int Fd, const DayFileChange& Change,
                       uint64_t SizeBefore) = 0;

  // Every day file of the commit has been told.
  virtual void CommitDone() = 0;

  // The records staged so far for DayFile lie in the order of a day file,
  // back to back, in the first Bytes bytes of the file Fd, which only grows
  // and stays open until the next commit: where the day file is new, that
  // file becomes it as it stands, so that an account may read it ahead
  // while the run goes on (through at most kIndexDescriptorsAtOnce
  // descriptors of its own at a time).
  virtual void Staged(const std::string& DayFile, int Fd, uint64_t Bytes) {
    (void)DayFile;
    (void)Fd;
    (void)Bytes;
  }
};

}  // namespace drumlin
