// The inputs the live archive follows and what happens to them: taken on
// when a pattern names them, read as they grow, complete when their writer
// has closed them, a later file of their streams has begun, or they went;
// the archive committed at most once a second; complete inputs moved to the
// done folder once all their records are in. Driven by the events of the
// followed folders and by the clock (FollowIntoArchive).
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/sds_archive.h"
#include "live/commit_line.h"
#include "live/completed_files.h"
#include "live/done_folder.h"
#include "live/followed_folders.h"
#include "live/live_archive.h"
#include "live/live_input.h"
#include "live/stream_activity.h"

namespace drumlin {

class Follower {
 public:
  using Clock = StreamActivity::Clock;

  // The shortest time between two rounds of reading inputs (events that
  // come meanwhile are gathered), and between two commits; a round waits
  // for the next commit to be due, so that what comes between two commits
  // is read at once.
  static constexpr Clock::duration kRound = std::chrono::milliseconds(100);
  static constexpr Clock::duration kCommitEvery = std::chrono::seconds(1);

  explicit Follower(const LiveOptions& Options);

  // Lists the folders and takes every file the patterns name as one run,
  // in the order of their recording, then commits. StopAsked is asked
  // before every file: where it says so, the files after it wait.
  void Backlog(const std::function<bool()>& StopAsked);

  // The descriptor on which the folders' events wait.
  int EventFd() const { return Folders_.Fd(); }
  // Takes the events waiting.
  void ReadEvents();
  // Does what is due by Now: a round of reading, a commit, the silences.
  void Act(Clock::time_point Now);
  // When something is due next; nothing while nothing is waiting.
  std::optional<Clock::time_point> NextDue() const;
  // Whether inputs wait for a round: the events that come meanwhile change
  // nothing and can wait in the kernel's queue until it is due.
  bool RoundWaiting() const { return AnyDirty_; }
  // Commits what is staged (at SIGTERM: no part-filled record is put in);
  // the exit status: 1 where the archive's index could not be kept.
  int Stop();

 private:
  struct Followed {
    std::unique_ptr<LiveInput> Input;
    bool Dirty = false;
    bool Closed = false;  // closed by a writer or moved in: writers looked for after reading
    bool Fresh = false;   // not read yet: writers looked for after the first reading
    bool Completing = false;
    bool Reading = false;
    std::string CompleteAfterReading;  // why, where its reading found it complete
  };

  void Take(const FollowedFolders::Event& Event);
  // Takes the file Path on as a new input, told unless InBacklog; false
  // where it cannot be read (told once until the reason changes).
  bool Start(const std::string& Path, bool Closed, bool InBacklog);
  // Whether a file not followed is one found complete already, unchanged.
  bool KnownComplete(const std::string& Path);
  void Read(const std::string& Path);
  // Converts the blocks that came; completes the inputs they show complete.
  void ReadBlocks(Followed& Entry);
  void Complete(const std::string& Path, const std::string& Why);
  // Lets go of what is known of the complete file that Path named.
  void Forget(const std::string& Path);
  void Round(Clock::time_point Now);
  // When the next round may be.
  Clock::time_point NextRound() const;
  void Commit(Clock::time_point Now);
  void MoveDone();
  // Tells, once for each reason, that the archive's index cannot be kept.
  void TellIndexProblem();

  LiveOptions Options_;
  CommitLine Line_;
  SdsArchive Archive_;
  FollowedFolders Folders_;
  StreamActivity Activity_;
  CompletedFiles Completed_;
  std::optional<DoneFolder> Done_;
  std::map<std::string, Followed> Inputs_;  // by path
  std::unordered_map<uint64_t, std::string> PathOf_;
  std::map<std::string, std::string> Unreadable_;  // path -> the reason told
  struct ToMove {
    std::string Path;
    dev_t Device;
    ino_t Inode;
  };
  std::vector<ToMove> Moves_;  // complete, waiting for the commit of their records
  uint64_t NextId_ = 1;
  bool AnyDirty_ = false;
  Clock::time_point LastRound_{}, LastCommit_{}, NextForget_{};
  std::optional<Clock::time_point> NextSilence_;
  std::string IndexToldAs_;
};

}  // namespace drumlin
