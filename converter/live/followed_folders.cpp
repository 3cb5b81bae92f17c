/*
 * Keeps one inotify watch per followed folder and turns the kernel's events into Events for every
 * pattern that names that folder. A folder named by several patterns has one watch, so ByWatch_
 * maps a watch to all its Nodes and Watches_ maps each Node back to its watch; the two are changed
 * together. List drops every watch and anchors each pattern anew, and Follow watches a folder,
 * then lists it, recursing into matching subfolders. ReadEvents drains the descriptor, and
 * TakeEvent follows new folders, hands on file events, or through Forget drops a vanished folder's
 * subtree and re-anchors. Recent_ caches name matches and is cleared whenever the nodes of any
 * watch change.
 */
#include "live/followed_folders.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace drumlin {

namespace {

// What every followed folder tells: its files' changes, the folders made
// in it, and its own going.
constexpr uint32_t kFolderEvents = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO |
                                   IN_MOVED_FROM | IN_DELETE | IN_ATTRIB | IN_DELETE_SELF |
                                   IN_MOVE_SELF | IN_ONLYDIR;

// Room for many events at once: one read takes what a burst left.
constexpr std::size_t kEventBuffer = 64 * 1024;

// An empty folder part names the working folder, which inotify_add_watch and opendir need spelled
// ".".
std::string FolderText(const std::string& Folder) { return Folder.empty() ? "." : Folder; }

}  // namespace

FollowedFolders::FollowedFolders(std::vector<WatchPattern> Patterns)
    : Patterns_(std::move(Patterns)),
      Fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
      Buffer_(kEventBuffer) {
  if (Fd_ < 0)
    throw std::runtime_error(std::string("cannot follow folders (inotify): ") +
                             std::strerror(errno));
}

FollowedFolders::~FollowedFolders() { ::close(Fd_); }

FollowedFolders::Node FollowedFolders::NodeOf(std::size_t Pattern,
                                              std::vector<std::string> Names) const {
  Node Folder{Pattern, std::move(Names), ""};
  Folder.Path = Patterns_[Pattern].FolderAt(Folder.Names);
  return Folder;
}

bool FollowedFolders::Follow(const Node& Folder, const EventTaker& Take) {
  const WatchPattern& Pattern = Patterns_[Folder.Pattern];
  const std::string& Path = Folder.Path;
  // A node already followed is neither watched nor listed again, which ends the recursion and
  // keeps repeated Seen events away.
  if (Watches_.count(Folder)) return true;
  // The watch first, then the listing: a file made in between is told
  // twice rather than never.
  const int Watch = ::inotify_add_watch(Fd_, FolderText(Path).c_str(), kFolderEvents);
  if (Watch < 0) return false;
  // inotify_add_watch gives back the same descriptor for a folder already watched, so a second
  // pattern naming that folder joins the set under the one watch.
  ByWatch_[Watch].insert(Folder);
  Watches_[Folder] = Watch;
  // Recent_ answers by watch and name from the node sets it was worked out with, so any change to
  // them makes it stale.
  Recent_.clear();
  DIR* Listing = ::opendir(FolderText(Path).c_str());
  // The watch stays where the listing fails: the folder is followed, and its later events still
  // come.
  if (!Listing) return true;
  std::vector<std::pair<std::string, unsigned char>> Entries;
  while (const dirent* Item = ::readdir(Listing)) Entries.emplace_back(Item->d_name, Item->d_type);
  ::closedir(Listing);
  const std::size_t Depth = Folder.Names.size();
  for (const auto& [Name, Type] : Entries) {
    // At the last level the entries are files that the name part must match; above it they are
    // folders for the next level. DT_UNKNOWN and DT_LNK are tried too, and IN_ONLYDIR makes Follow
    // fail on what is no folder.
    if (Depth == Pattern.Levels.size()) {
      if (Type != DT_DIR && Pattern.NameMatches(Name.c_str()))
        Take({Event::Kind::Seen, Path + Name});
    } else if ((Type == DT_DIR || Type == DT_UNKNOWN || Type == DT_LNK) &&
               Pattern.LevelMatches(Depth, Name.c_str())) {
      std::vector<std::string> Names = Folder.Names;
      Names.push_back(Name);
      Follow(NodeOf(Folder.Pattern, std::move(Names)), Take);
    }
  }
  return true;
}

void FollowedFolders::Anchor(std::size_t Index, const EventTaker& Take) {
  const WatchPattern& Pattern = Patterns_[Index];
  // From the deepest plain folder up, the first one that can be followed.
  for (std::size_t Depth = Pattern.PlainDepth() + 1; Depth-- > 0;) {
    const std::vector<std::string> Names(
        Pattern.Levels.begin(), Pattern.Levels.begin() + static_cast<std::ptrdiff_t>(Depth));
    if (Follow(NodeOf(Index, Names), Take)) return;
  }
}

void FollowedFolders::List(const EventTaker& Take) {
  // Listed anew: what the folders hold now, whatever was told before.
  for (const auto& [Folder, Watch] : Watches_) ::inotify_rm_watch(Fd_, Watch);
  Watches_.clear();
  ByWatch_.clear();
  for (std::size_t Index = 0; Index < Patterns_.size(); ++Index) Anchor(Index, Take);
}

void FollowedFolders::Forget(int Watch, const EventTaker& Take) {
  const auto Found = ByWatch_.find(Watch);
  if (Found == ByWatch_.end()) return;
  // The set is moved out before its entry is erased, so the loop below works on its own copy.
  const std::set<Node> Gone = std::move(Found->second);
  ByWatch_.erase(Found);
  Recent_.clear();
  std::set<std::size_t> ToAnchor;
  for (const Node& Folder : Gone) {
    const WatchPattern& Pattern = Patterns_[Folder.Pattern];
    // Every folder below it goes too, whichever way it went.
    for (auto It = Watches_.begin(); It != Watches_.end();) {
      const Node& Other = It->first;
      const bool Below = Other.Pattern == Folder.Pattern &&
                         Other.Names.size() >= Folder.Names.size() &&
                         std::equal(Folder.Names.begin(), Folder.Names.end(), Other.Names.begin());
      if (!Below) {
        ++It;
        continue;
      }
      // Nodes of the gone watch left ByWatch_ with Gone; a node of another watch leaves that
      // watch's set, and the watch goes only once no node uses it.
      if (It->second != Watch) {
        auto& Others = ByWatch_[It->second];
        Others.erase(Other);
        if (Others.empty()) {
          ::inotify_rm_watch(Fd_, It->second);
          ByWatch_.erase(It->second);
        }
      }
      It = Watches_.erase(It);
    }
    Take({Event::Kind::FolderGone, Folder.Path});
    // A plain folder that went leaves its pattern with nothing above to wait on, so the pattern is
    // anchored again at the deepest plain folder still there.
    if (Folder.Names.size() <= Pattern.PlainDepth()) ToAnchor.insert(Folder.Pattern);
  }
  for (const std::size_t Index : ToAnchor) Anchor(Index, Take);
}

// Name: within the event, ended by a NUL.
void FollowedFolders::TakeEvent(int Watch, uint32_t Mask, std::string_view Name,
                                const EventTaker& Take) {
  if (Mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
    // IN_IGNORED comes once the kernel has dropped the watch, after a deletion or unmount, so
    // IN_DELETE_SELF and IN_UNMOUNT alone just wait for it.
    if (Mask & IN_IGNORED) Forget(Watch, Take);
    // A folder moved away keeps its watch, but no longer has its name.
    else if (Mask & IN_MOVE_SELF) {
      ::inotify_rm_watch(Fd_, Watch);
      // The IN_IGNORED that the removal brings later finds no entry in ByWatch_, and Forget
      // returns at once.
      Forget(Watch, Take);
    }
    return;
  }
  const auto Found = ByWatch_.find(Watch);
  if (Found == ByWatch_.end() || Name.empty()) return;
  if (Mask & IN_ISDIR) {
    // Only folders made or moved in are followed here; a subfolder that goes is told through its
    // own watch.
    if (!(Mask & (IN_CREATE | IN_MOVED_TO))) return;
    // Following a folder changes the nodes: a copy is gone through.
    const std::set<Node> Nodes = Found->second;
    for (const Node& Folder : Nodes)
      if (Patterns_[Folder.Pattern].LevelMatches(Folder.Names.size(), Name.data())) {
        std::vector<std::string> Names = Folder.Names;
        Names.emplace_back(Name);
        Follow(NodeOf(Folder.Pattern, std::move(Names)), Take);
      }
    return;
  }
  // The common case, a file written: no copy of anything but its path.
  if (!Named(Watch, Name, Found->second)) return;
  // With one node, Named has checked that node's level and name already, so the loop skips the
  // check.
  const bool OneFolder = Found->second.size() == 1;
  for (const Node& Folder : Found->second) {
    const WatchPattern& Pattern = Patterns_[Folder.Pattern];
    if (!OneFolder &&
        (Folder.Names.size() != Pattern.Levels.size() || !Pattern.NameMatches(Name.data())))
      continue;
    std::string Path;
    Path.reserve(Folder.Path.size() + Name.size());
    Path.append(Folder.Path).append(Name);
    // One mask may carry several bits, and each gives its own Event, in this order.
    if (Mask & IN_CREATE) Take({Event::Kind::Seen, Path});
    if (Mask & (IN_MODIFY | IN_ATTRIB)) Take({Event::Kind::Written, Path});
    if (Mask & IN_CLOSE_WRITE) Take({Event::Kind::Closed, Path});
    if (Mask & IN_MOVED_TO) Take({Event::Kind::MovedIn, Path});
    if (Mask & (IN_DELETE | IN_MOVED_FROM)) Take({Event::Kind::Gone, Path});
  }
}

bool FollowedFolders::Named(int Watch, std::string_view Name, const std::set<Node>& Nodes) {
  constexpr std::size_t kRecent = 16;
  for (const Matched& Item : Recent_)
    if (Item.Watch == Watch && Item.Name == Name) return Item.Matches;
  bool Matches = false;
  for (const Node& Folder : Nodes) {
    const WatchPattern& Pattern = Patterns_[Folder.Pattern];
    if (Folder.Names.size() == Pattern.Levels.size() && Pattern.NameMatches(Name.data()))
      Matches = true;
  }
  Matched Item{Watch, std::string(Name), Matches};
  // The first 16 results fill the list; after that each overwrites the slot NextRecent_ modulo 16
  // points at, the oldest first.
  if (Recent_.size() < kRecent)
    Recent_.push_back(std::move(Item));
  else
    Recent_[NextRecent_++ % kRecent] = std::move(Item);
  return Matches;
}

void FollowedFolders::ReadEvents(const EventTaker& Take) {
  for (;;) {
    const ssize_t Got = ::read(Fd_, Buffer_.data(), Buffer_.size());
    if (Got < 0 && errno == EINTR) continue;
    // On the non-blocking descriptor, nothing waiting makes read fail with EAGAIN, which ends the
    // loop.
    if (Got <= 0) return;
    bool Overflow = false;
    for (std::size_t At = 0; At < static_cast<std::size_t>(Got);) {
      inotify_event Head;
      std::memcpy(&Head, Buffer_.data() + At, sizeof Head);
      const char* NameAt = Buffer_.data() + At + sizeof Head;
      // Head.len counts the name with its NUL padding; strnlen trims it to the name itself.
      const std::string_view Name(NameAt, Head.len > 0 ? ::strnlen(NameAt, Head.len) : 0);
      At += sizeof Head + Head.len;
      if (Head.mask & IN_Q_OVERFLOW)
        Overflow = true;
      else
        TakeEvent(Head.wd, Head.mask, Name, Take);
    }
    // The events of the buffer are handed on first; List then lists every folder again for what
    // the lost events held.
    if (Overflow) List(Take);
  }
}

}  // namespace drumlin
