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

bool FollowedFolders::Follow(const Node& Folder, const EventTaker& Take) {
  const WatchPattern& Pattern = Patterns_[Folder.Pattern];
  const std::string Path = Pattern.FolderAt(Folder.Names);
  if (Watches_.count(Folder)) return true;
  // The watch first, then the listing: a file made in between is told
  // twice rather than never.
  const int Watch = ::inotify_add_watch(Fd_, FolderText(Path).c_str(), kFolderEvents);
  if (Watch < 0) return false;
  ByWatch_[Watch].insert(Folder);
  Watches_[Folder] = Watch;
  DIR* Listing = ::opendir(FolderText(Path).c_str());
  if (!Listing) return true;
  std::vector<std::pair<std::string, unsigned char>> Entries;
  while (const dirent* Item = ::readdir(Listing)) Entries.emplace_back(Item->d_name, Item->d_type);
  ::closedir(Listing);
  const std::size_t Depth = Folder.Names.size();
  for (const auto& [Name, Type] : Entries) {
    if (Depth == Pattern.Levels.size()) {
      if (Type != DT_DIR && Pattern.NameMatches(Name)) Take({Event::Kind::Seen, Path + Name});
    } else if ((Type == DT_DIR || Type == DT_UNKNOWN || Type == DT_LNK) &&
               Pattern.LevelMatches(Depth, Name)) {
      Node Child = Folder;
      Child.Names.push_back(Name);
      Follow(Child, Take);
    }
  }
  return true;
}

void FollowedFolders::Anchor(std::size_t Index, const EventTaker& Take) {
  const WatchPattern& Pattern = Patterns_[Index];
  // From the deepest plain folder up, the first one that can be followed.
  for (std::size_t Depth = Pattern.PlainDepth() + 1; Depth-- > 0;) {
    Node Folder{Index, std::vector<std::string>(
                           Pattern.Levels.begin(),
                           Pattern.Levels.begin() + static_cast<std::ptrdiff_t>(Depth))};
    if (Follow(Folder, Take)) return;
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
  const std::set<Node> Gone = std::move(Found->second);
  ByWatch_.erase(Found);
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
    Take({Event::Kind::FolderGone, Pattern.FolderAt(Folder.Names)});
    if (Folder.Names.size() <= Pattern.PlainDepth()) ToAnchor.insert(Folder.Pattern);
  }
  for (const std::size_t Index : ToAnchor) Anchor(Index, Take);
}

void FollowedFolders::TakeEvent(int Watch, uint32_t Mask, const std::string& Name,
                                const EventTaker& Take) {
  if (Mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
    if (Mask & IN_IGNORED) Forget(Watch, Take);
    // A folder moved away keeps its watch, but no longer has its name.
    else if (Mask & IN_MOVE_SELF) {
      ::inotify_rm_watch(Fd_, Watch);
      Forget(Watch, Take);
    }
    return;
  }
  const auto Found = ByWatch_.find(Watch);
  if (Found == ByWatch_.end() || Name.empty()) return;
  const std::set<Node> Nodes = Found->second;
  for (const Node& Folder : Nodes) {
    const WatchPattern& Pattern = Patterns_[Folder.Pattern];
    const std::size_t Depth = Folder.Names.size();
    const std::string Path = Pattern.FolderAt(Folder.Names) + Name;
    if (Mask & IN_ISDIR) {
      if ((Mask & (IN_CREATE | IN_MOVED_TO)) && Pattern.LevelMatches(Depth, Name)) {
        Node Child = Folder;
        Child.Names.push_back(Name);
        Follow(Child, Take);
      }
      continue;
    }
    if (Depth != Pattern.Levels.size() || !Pattern.NameMatches(Name)) continue;
    if (Mask & IN_CREATE) Take({Event::Kind::Seen, Path});
    if (Mask & (IN_MODIFY | IN_ATTRIB)) Take({Event::Kind::Written, Path});
    if (Mask & IN_CLOSE_WRITE) Take({Event::Kind::Closed, Path});
    if (Mask & IN_MOVED_TO) Take({Event::Kind::MovedIn, Path});
    if (Mask & (IN_DELETE | IN_MOVED_FROM)) Take({Event::Kind::Gone, Path});
  }
}

void FollowedFolders::ReadEvents(const EventTaker& Take) {
  for (;;) {
    const ssize_t Got = ::read(Fd_, Buffer_.data(), Buffer_.size());
    if (Got < 0 && errno == EINTR) continue;
    if (Got <= 0) return;
    bool Overflow = false;
    for (std::size_t At = 0; At < static_cast<std::size_t>(Got);) {
      inotify_event Head;
      std::memcpy(&Head, Buffer_.data() + At, sizeof Head);
      const char* NameAt = Buffer_.data() + At + sizeof Head;
      const std::string Name = Head.len > 0 ? std::string(NameAt, ::strnlen(NameAt, Head.len)) : "";
      At += sizeof Head + Head.len;
      if (Head.mask & IN_Q_OVERFLOW)
        Overflow = true;
      else
        TakeEvent(Head.wd, Head.mask, Name, Take);
    }
    if (Overflow) List(Take);
  }
}

}  // namespace drumlin
