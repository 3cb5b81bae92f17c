// A day file of the archive taking a run's records for it, all at once, under
// its lock. At every instant a reader finds the file whole: records that all
// follow the file's last one are appended (the file grows by whole records,
// page by page); a new day file appears complete under its name; any other
// change writes a new file beside it, with the old one's owner, group and
// mode, and puts it in place with one rename once its data are on the disk.
// A write that fails leaves the file as it was.
#pragma once

#include <string>

#include "archive/record_merge.h"
#include "archive/staged_records.h"

namespace drumlin {

// Puts Staged, the run's records for the day file Name of the folder
// FolderFd (named Path in messages), into the day file, creating it when
// missing. Raises StreamError naming the day file: it cannot be created,
// locked, read or written, is a link or no regular file, or holds records
// of another kind.
DayFileChange CommitToDayFile(int FolderFd, const std::string& Name, const std::string& Path,
                              StagedRecords& Staged);

// The hidden name ".NAME.new" beside the day file Name that an earlier
// version of the archive gave a new file, under the day file's lock, before
// it replaced the day file: a process killed at that instant left it.
std::string EarlierTemporaryName(const std::string& Name);

}  // namespace drumlin
