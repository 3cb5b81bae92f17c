// The live archive ("/watch"): DRUMLIN following the folders the digitisers
// write into and keeping an SDS archive within a record of them, as if it
// had waited for every file to be complete and converted each once.
//
// At the start every file the patterns name is taken as one run (the
// backlog); then the folders are followed. Each input keeps its conversion
// from block to block; a record goes into its day file when it is full, an
// input's last, part-filled record when the input is complete: its writer
// closed it (and no process writes it any more), a later file of one of its
// streams has begun, or it went away. Commits gather the records that became
// ready, at most one a second, each day file once, with the archive's
// guarantees (locks, never torn, nothing lost, any number of processes), and
// tell themselves in one line. SIGTERM or SIGINT ends it after the commit
// under way, without putting in any part-filled record: a later start takes
// up every input where the archive stands.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archive/archive_index.h"
#include "driver/run_rules.h"

namespace drumlin {

struct LiveOptions {
  std::vector<std::string> Patterns;  // file names and patterns, as given
  std::string Archive;                // the archive's folder: absolute, ending in '/'
  RunSwitches Switches;
  bool ByStream = false;                  // "/streams"
  std::optional<std::string> DoneFolder;  // "/done:"
  std::optional<double> SilentMinutes;    // "/silent:"
  ArchiveIndex* Index = nullptr;          // the archive's account, where one is kept
};

// Follows until SIGTERM or SIGINT and returns 0. An archive that cannot take
// records raises StreamError, as a batch's does; a folder that cannot be
// followed at all raises std::runtime_error.
int FollowIntoArchive(const LiveOptions& Options);

}  // namespace drumlin
