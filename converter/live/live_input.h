// One input followed while its digitiser writes it: the file held open, its
// conversion kept from block to block (the series, the run being filled,
// the packer), and its records on their way into the archive. Whole blocks
// are converted as they come; a part block at the end waits for the rest
// of it; records go to their day files' staging as they fill. Only when the
// input is complete does its last, part-filled record go in (Complete), so
// that the records are those of the one conversion of the complete file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/sds_archive.h"
#include "driver/block_conversion.h"
#include "driver/input_file.h"
#include "driver/run_rules.h"
#include "live/stream_activity.h"
#include "records/record_output.h"
#include "records/record_run.h"

namespace drumlin {

class LiveInput {
 public:
  // Opens Path (named so in messages) for records into Archive, both of
  // which must outlive it. Id tells it from every other input of the
  // process (never 0). Null, with Why telling the reason, where the file
  // cannot be opened or is no regular file.
  static std::unique_ptr<LiveInput> Open(const std::string& Path, uint64_t Id, SdsArchive& Archive,
                                         const RunSwitches& Switches, bool ByStream,
                                         std::string& Why);
  LiveInput(const LiveInput&) = delete;
  LiveInput& operator=(const LiveInput&) = delete;

  uint64_t Id() const { return Id_; }
  const std::string& Path() const { return Path_; }
  dev_t Device() const { return Device_; }
  ino_t Inode() const { return Inode_; }

  // Whether the file holds fewer bytes than the blocks converted from it
  // (cut short, or written anew in place).
  bool CutShort() const;
  // Whether Path names this very file still.
  bool StillNamed() const { return File_.IsSameFileAs(Path_); }
  // Whether a process still has the file open for writing. Where the
  // kernel does not tell (this process does not own the file), a file
  // modified within Quiet is taken for one still written.
  bool WriterLeft(std::chrono::seconds Quiet) const;

  // Converts the whole blocks that came since the last call, telling
  // Activity of every usable one; Completed gets the inputs that a block
  // of a later file of their streams shows complete. Records that fill go
  // to the archive's staging. Raises StreamError where they cannot.
  void ReadNew(StreamActivity& Activity, StreamActivity::Clock::time_point Now,
               std::vector<uint64_t>& Completed);

  // The input is complete: its runs are closed, their last records staged.
  void Complete();

  // Records staged so far, and those the archive kept already.
  const InputReport& Report() const { return Ingest_.Report(); }
  uint64_t BlocksTaken() const { return File_.BlocksTaken(); }

 private:
  LiveInput(const std::string& Path, uint64_t Id, SdsArchive& Archive, const RunSwitches& Switches,
            bool ByStream);
  // Tells what came up since the last time: streams not archived, a failed
  // read.
  void TellProblems();

  std::string Path_;
  uint64_t Id_;
  InputFile File_;
  dev_t Device_ = 0;
  ino_t Inode_ = 0;
  ArchiveIngest Ingest_;
  RecordOutput Output_;
  RecordRun Run_;
  RunSwitches Switches_;
  BlockConversion Conversion_;
  std::vector<uint64_t> Streams_;  // the streams of the input, for their names
  std::size_t RefusalsTold_ = 0;
  int ReadErrorTold_ = 0;
};

}  // namespace drumlin
