// The files the live archive has lately found complete, each with its size
// and modification time then: an event that comes for one of them later
// (its writer's close after a later file began, the listing after an
// overflow) is recognised, and a file that changed since is told and
// converted again. A file is known by its inode, its size and its
// modification time together, so that a new file on the inode of one
// removed is never taken for it. Bounded: the oldest go, and a file
// forgotten is merely converted once more, its records recognised in the
// archive.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace drumlin {

class CompletedFiles {
 public:
  static constexpr std::size_t kKept = 4096;

  // What a file was when it was found complete.
  struct State {
    uint64_t Size = 0;
    timespec Modified{};
    std::string Path;  // as the pattern named it (not compared)
    bool operator==(const State& Other) const {
      return Size == Other.Size && Modified.tv_sec == Other.Modified.tv_sec &&
             Modified.tv_nsec == Other.Modified.tv_nsec;
    }
  };

  void Add(dev_t Device, ino_t Inode, const State& Then) {
    const Key K{Device, Inode};
    Forget(Device, Inode);
    Order_.push_front(K);
    States_[K] = {Then, Order_.begin()};
    if (Order_.size() > kKept) {
      States_.erase(Order_.back());
      Order_.pop_back();
    }
  }
  // What the file was when it was found complete; nothing when it is not
  // known as complete.
  std::optional<State> StateOf(dev_t Device, ino_t Inode) const {
    const auto Found = States_.find({Device, Inode});
    if (Found == States_.end()) return std::nullopt;
    return Found->second.first;
  }
  // Forgets the file that Path named (it went away: its inode may be given
  // to another file).
  void Forget(const std::string& Path) {
    for (auto It = States_.begin(); It != States_.end(); ++It)
      if (It->second.first.Path == Path) {
        Order_.erase(It->second.second);
        States_.erase(It);
        return;
      }
  }
  void Forget(dev_t Device, ino_t Inode) {
    const auto Found = States_.find({Device, Inode});
    if (Found == States_.end()) return;
    Order_.erase(Found->second.second);
    States_.erase(Found);
  }

 private:
  using Key = std::pair<dev_t, ino_t>;
  std::list<Key> Order_;  // the latest first
  std::map<Key, std::pair<State, std::list<Key>::iterator>> States_;
};

}  // namespace drumlin
