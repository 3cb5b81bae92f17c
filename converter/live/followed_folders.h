// The folders the live archive follows, through inotify: for every pattern,
// the folders its levels name as far as they exist. Each tells when a file
// the pattern names appears, is written, is closed by its writer, is moved
// in, or goes; a folder that a wildcard level names is followed from the
// moment it is made, with the files it holds by then. A folder that goes
// away (or is not there yet) is waited for from the deepest of its plain
// parents that is there, and followed again when it comes back. Nothing
// is ever polled: the process sleeps until the kernel has something to tell.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "live/watch_pattern.h"

namespace drumlin {

class FollowedFolders {
 public:
  struct Event {
    enum class Kind {
      Seen,       // a file found by a listing, or made
      Written,    // written to, or its permissions changed
      Closed,     // closed by a process that had it open for writing
      MovedIn,    // moved into the folder under its name
      Gone,       // removed, or moved away
      FolderGone  // the folder Path and everything below it went away
    };
    Kind What;
    std::string Path;  // the file (or folder, ending in '/') as the pattern names it
  };
  using EventTaker = std::function<void(const Event&)>;

  // Raises std::runtime_error when inotify cannot be had.
  explicit FollowedFolders(std::vector<WatchPattern> Patterns);
  ~FollowedFolders();
  FollowedFolders(const FollowedFolders&) = delete;
  FollowedFolders& operator=(const FollowedFolders&) = delete;

  // The descriptor to wait on for events.
  int Fd() const { return Fd_; }

  // Follows every folder the patterns name now; Take gets a Seen event for
  // every file in them that a pattern names. After an overflow of the
  // kernel's queue, called again to find what was missed.
  void List(const EventTaker& Take);

  // Reads the events waiting (none: returns at once) and hands them on;
  // an overflow of the kernel's queue is answered by List.
  void ReadEvents(const EventTaker& Take);

  // The folders followed now.
  std::size_t FolderCount() const { return ByWatch_.size(); }

 private:
  // One folder as one pattern names it: the names of its levels so far,
  // and the folder's path (ending in '/') that they make.
  struct Node {
    std::size_t Pattern;
    std::vector<std::string> Names;
    std::string Path;
    bool operator<(const Node& Other) const {
      return Pattern != Other.Pattern ? Pattern < Other.Pattern : Names < Other.Names;
    }
  };
  Node NodeOf(std::size_t Pattern, std::vector<std::string> Names) const;

  // Follows the folder of Node (and, listing it, what it holds that the
  // pattern names: files, and folders to follow in turn). False when the
  // folder cannot be followed (it is not there).
  bool Follow(const Node& Folder, const EventTaker& Take);
  // Follows the deepest plain parent of Pattern's folders that exists.
  void Anchor(std::size_t Pattern, const EventTaker& Take);
  void Forget(int Watch, const EventTaker& Take);
  void TakeEvent(int Watch, uint32_t Mask, std::string_view Name, const EventTaker& Take);
  // Whether the file Name of the folder of Watch is one a pattern names.
  bool Named(int Watch, std::string_view Name, const std::set<Node>& Nodes);

  std::vector<WatchPattern> Patterns_;
  int Fd_ = -1;
  std::map<int, std::set<Node>> ByWatch_;  // the inotify watch of a folder -> its nodes
  std::map<Node, int> Watches_;
  std::vector<char> Buffer_;
  // The names of files lately told, and whether a pattern's name part
  // matched them: a file written block by block is told over and over.
  struct Matched {
    int Watch;
    std::string Name;
    bool Matches;
  };
  std::vector<Matched> Recent_;
  std::size_t NextRecent_ = 0;
};

}  // namespace drumlin
