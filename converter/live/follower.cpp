#include "live/follower.h"

#include <sys/stat.h>

#include <iostream>
#include <set>

#include "driver/archive_file.h"
#include "driver/archive_index_choice.h"
#include "driver/file_selection.h"
#include "driver/input_order.h"

namespace drumlin {

namespace {

// A file found (not closed before the follower's eyes) that the kernel
// cannot tell written or not (this process does not own it) is taken for
// complete once it has been left alone this long: longer than a digitiser
// takes to fill a block.
constexpr std::chrono::seconds kQuietAtStart = std::chrono::hours(1);
// The records that wait for a commit in memory, at most (16 MB): a second's
// worth of hundreds of streams even when the digitisers are followed faster
// than they write (a benchmark's, or a backlog of blocks); more wait in
// staging files beside their day files.
constexpr std::size_t kHeldForCommit = 4096;
// How often the day files fed no record lately are let go.
constexpr std::chrono::hours kForgetEvery{1};

CompletedFiles::State StateNow(const struct stat& Info, const std::string& Path = "") {
  return {static_cast<uint64_t>(Info.st_size), Info.st_mtim, Path};
}

bool Below(const std::string& Path, const std::string& Folder) {
  return Path.size() > Folder.size() && Path.compare(0, Folder.size(), Folder) == 0;
}

}  // namespace

Follower::Follower(const LiveOptions& Options)
    : Options_(Options),
      Archive_(
          Options.Archive,
          [this](const std::string& Name, const DayFileChange& Change) {
            TellOverlaps(Name, Change);
            Line_.Add(Name, Change);
          },
          Options.Index),
      Folders_([&] {
        std::vector<WatchPattern> Patterns;
        for (const std::string& Given : Options.Patterns)
          Patterns.push_back(WatchPattern::Of(Given));
        return Patterns;
      }()) {
  if (Options.DoneFolder) Done_.emplace(*Options.DoneFolder);
}

void Follower::Backlog(const std::function<bool()>& StopAsked) {
  std::vector<CommandLine::Input> Files;
  std::set<std::string> Named;
  Folders_.List([&](const FollowedFolders::Event& Event) {
    if (Event.What != FollowedFolders::Event::Kind::Seen || !Named.insert(Event.Path).second)
      return;
    const FilePattern Split = SplitFilePattern(Event.Path);
    Files.push_back({Split.Directory, Split.Pattern});
  });
  OrderByRecordingTime(Files);
  for (const CommandLine::Input& File : Files) {
    if (StopAsked()) break;
    const std::string Path = File.Directory + File.Name;
    std::cout << "Converting " << Path << std::endl;
    if (!Start(Path, false, true)) continue;
    Read(Path);
    const auto Found = Inputs_.find(Path);
    if (Found == Inputs_.end()) continue;
    TellStaged(Path, Found->second.Input->Report());
    if (!Found->second.Input->WriterLeft(kQuietAtStart)) Complete(Path, "no process writes it");
  }
  const Clock::time_point Now = Clock::now();
  Commit(Now);
  LastRound_ = Now;
  // From now on records come a second's worth at a time: they wait for
  // their commit in memory, and are written once, into their day file.
  Archive_.HoldStagedInMemory(kHeldForCommit);
  std::cout << "Following " << Inputs_.size() << (Inputs_.size() == 1 ? " file" : " files")
            << " in " << Folders_.FolderCount()
            << (Folders_.FolderCount() == 1 ? " folder" : " folders") << std::endl;
}

bool Follower::Start(const std::string& Path, bool Closed, bool InBacklog) {
  RunSwitches Switches = Options_.Switches;
  Switches.Input = Path;
  std::string Why;
  std::unique_ptr<LiveInput> Input =
      LiveInput::Open(Path, NextId_, Archive_, Switches, Options_.ByStream, Why);
  if (!Input) {
    struct stat Info {};
    if (::stat(Path.c_str(), &Info) != 0) return false;  // gone meanwhile
    std::string& Told = Unreadable_[Path];
    if (Told != Why)
      std::cout << "ERROR: unable to open file " << Path << ": " << Why
                << " - tried again when it changes" << std::endl;
    Told = Why;
    return false;
  }
  Unreadable_.erase(Path);
  PathOf_[NextId_++] = Path;
  Followed& Entry = Inputs_[Path];
  Entry.Input = std::move(Input);
  Entry.Dirty = true;
  Entry.Closed = Closed;
  Entry.Fresh = !InBacklog;
  AnyDirty_ = true;
  if (!InBacklog) std::cout << "Following " << Path << std::endl;
  return true;
}

bool Follower::KnownComplete(const std::string& Path) {
  struct stat Info {};
  if (::stat(Path.c_str(), &Info) != 0) return true;  // nothing there to follow
  const std::optional<CompletedFiles::State> Then = Completed_.StateOf(Info.st_dev, Info.st_ino);
  if (!Then) return false;
  if (*Then == StateNow(Info)) return true;
  Completed_.Forget(Info.st_dev, Info.st_ino);
  std::cout << "WARNING: " << Path
            << " changed after it was complete: converted again from its start, its last records "
               "taking the place of the shorter ones"
            << std::endl;
  return false;
}

void Follower::Read(const std::string& Path) {
  auto Found = Inputs_.find(Path);
  if (Found == Inputs_.end()) return;
  if (Found->second.Input->CutShort()) {
    std::cout << "WARNING: " << Path
              << " holds fewer bytes than were converted from it (cut short, or written anew): "
                 "its records so far stay archived, and it is converted again from its start"
              << std::endl;
    const bool Closed = Found->second.Closed;
    Complete(Path, "cut short");
    if (!Start(Path, Closed, false)) return;
    Found = Inputs_.find(Path);
  }
  Followed& Entry = Found->second;
  ReadBlocks(Entry);
  if (!Entry.CompleteAfterReading.empty()) {
    Complete(Path, std::string(Entry.CompleteAfterReading));
    return;
  }
  // A file closed by its writer is complete where no other writes it; a
  // file new to the follower (found in a folder made meanwhile, say) may
  // have been closed before its folder was followed.
  if (Entry.Closed || Entry.Fresh) {
    const bool Closed = Entry.Closed;
    Entry.Closed = Entry.Fresh = false;
    if (!Entry.Input->WriterLeft(Closed ? std::chrono::seconds(0) : kQuietAtStart))
      Complete(Path, Closed ? "its writer closed it" : "no process writes it");
  }
}

void Follower::ReadBlocks(Followed& Entry) {
  std::vector<uint64_t> Done;
  Entry.Reading = true;
  Entry.Input->ReadNew(Activity_, Clock::now(), Done);
  for (const uint64_t Id : Done) {
    const auto Other = PathOf_.find(Id);
    if (Other != PathOf_.end()) Complete(Other->second, "a later file of its streams began");
  }
  Entry.Reading = false;
}

void Follower::Complete(const std::string& Path, const std::string& Why) {
  auto Found = Inputs_.find(Path);
  if (Found == Inputs_.end() || Found->second.Completing) return;
  // An input found complete by its own blocks' doing (through another
  // input's) is completed once its reading is done.
  if (Found->second.Reading) {
    Found->second.CompleteAfterReading = Why;
    return;
  }
  // The blocks that came since the last round first, unless the file no
  // longer holds them.
  Found->second.Completing = true;
  Found->second.CompleteAfterReading.clear();
  if (!Found->second.Input->CutShort()) ReadBlocks(Found->second);
  Found = Inputs_.find(Path);
  LiveInput& Input = *Found->second.Input;
  Input.Complete();
  std::cout << "Completed " << Path << ": " << Why << std::endl;
  struct stat Info {};
  if (::stat(Path.c_str(), &Info) == 0 && Info.st_dev == Input.Device() &&
      Info.st_ino == Input.Inode()) {
    Completed_.Add(Info.st_dev, Info.st_ino, StateNow(Info, Path));
    if (Done_) Moves_.push_back({Path, Info.st_dev, Info.st_ino});
  }
  PathOf_.erase(Input.Id());
  Inputs_.erase(Found);
}

void Follower::Forget(const std::string& Path) { Completed_.Forget(Path); }

void Follower::Take(const FollowedFolders::Event& Event) {
  using Kind = FollowedFolders::Event::Kind;
  switch (Event.What) {
    case Kind::Seen:
    case Kind::Written:
    case Kind::Closed:
    case Kind::MovedIn: {
      const bool Closed = Event.What == Kind::Closed || Event.What == Kind::MovedIn;
      auto Found = Inputs_.find(Event.Path);
      if (Found != Inputs_.end() && (Event.What == Kind::Seen || Event.What == Kind::MovedIn) &&
          !Found->second.Input->StillNamed()) {
        Complete(Event.Path, "another file took its name");
        Found = Inputs_.end();
      }
      if (Found != Inputs_.end()) {
        Found->second.Dirty = true;
        Found->second.Closed = Found->second.Closed || Closed;
        AnyDirty_ = true;
        return;
      }
      if (!KnownComplete(Event.Path)) Start(Event.Path, Closed, false);
      return;
    }
    case Kind::Gone:
      Unreadable_.erase(Event.Path);
      Forget(Event.Path);
      if (!Inputs_.count(Event.Path)) return;
      Complete(Event.Path, "it was removed or moved away");
      return;
    case Kind::FolderGone: {
      std::vector<std::string> Gone;
      for (const auto& [Path, Entry] : Inputs_)
        if (Below(Path, Event.Path)) Gone.push_back(Path);
      for (const std::string& Path : Gone) Complete(Path, "its folder went away");
      return;
    }
  }
}

void Follower::ReadEvents() {
  Folders_.ReadEvents([this](const FollowedFolders::Event& Event) { Take(Event); });
}

void Follower::Round(Clock::time_point Now) {
  LastRound_ = Now;
  AnyDirty_ = false;
  std::vector<std::string> Dirty;
  for (auto& [Path, Entry] : Inputs_)
    if (Entry.Dirty) {
      Entry.Dirty = false;
      Dirty.push_back(Path);
    }
  for (const std::string& Path : Dirty) Read(Path);
}

void Follower::Commit(Clock::time_point Now) {
  Line_.Clear();
  Archive_.Commit();
  const std::string Text = Line_.Text();
  if (!Text.empty()) std::cout << Text << std::endl;
  LastCommit_ = Now;
  TellIndexProblem();
  MoveDone();
  if (Now >= NextForget_) {
    Archive_.ForgetUnfed();
    NextForget_ = Now + kForgetEvery;
  }
}

void Follower::MoveDone() {
  for (const ToMove& Move : Moves_) {
    struct stat Info {};
    // Only the very file that was complete: another may have its name now.
    if (::stat(Move.Path.c_str(), &Info) != 0 || Info.st_dev != Move.Device ||
        Info.st_ino != Move.Inode)
      continue;
    // A file in the done folder itself (a pattern names it) stays.
    if (Done_->Holds(Move.Path)) continue;
    std::string Why;
    const std::string To = Done_->Move(Move.Path, Why);
    if (To.empty())
      std::cout << "WARNING: " << Move.Path << " not moved to the done folder: " << Why
                << std::endl;
    else
      std::cout << "Moved " << Move.Path << " to " << To << std::endl;
  }
  Moves_.clear();
}

Follower::Clock::time_point Follower::NextRound() const {
  return std::max(LastRound_ + kRound, LastCommit_ + kCommitEvery);
}

void Follower::Act(Clock::time_point Now) {
  // A round reads what came and commits the records that filled: blocks
  // that come between two commits wait for the next round together.
  if (AnyDirty_ && Now >= NextRound()) Round(Now);
  if ((Archive_.HasStaged() || !Moves_.empty()) && Now >= LastCommit_ + kCommitEvery) Commit(Now);
  if (Options_.SilentMinutes)
    NextSilence_ = Activity_.TellSilences(
        std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double, std::ratio<60>>(*Options_.SilentMinutes)),
        Now, [](const std::string& Line) { std::cout << Line << std::endl; });
}

std::optional<Follower::Clock::time_point> Follower::NextDue() const {
  std::optional<Clock::time_point> Due;
  const auto Consider = [&Due](Clock::time_point When) {
    if (!Due || When < *Due) Due = When;
  };
  if (AnyDirty_) Consider(NextRound());
  if (Archive_.HasStaged() || !Moves_.empty()) Consider(LastCommit_ + kCommitEvery);
  if (NextSilence_) Consider(*NextSilence_);
  return Due;
}

void Follower::TellIndexProblem() {
  const std::string Problem = IndexProblem(Options_.Index);
  if (Problem.empty() || Problem == IndexToldAs_) return;
  IndexToldAs_ = Problem;
  std::cout.flush();
  std::cerr << "DRUMLIN: " << Problem << "; the archive's index is not kept" << std::endl;
}

int Follower::Stop() {
  if (Archive_.HasStaged() || !Moves_.empty()) Commit(Clock::now());
  TellIndexProblem();
  return IndexProblem(Options_.Index).empty() ? 0 : 1;
}

}  // namespace drumlin
