// The files the live archive has lately found complete, each with its size
// then: an event that comes for one of them later (its writer's close after
// a later file began, the listing after an overflow) is recognised, and a
// file that grew since is told and converted again. Bounded: the oldest go,
// and a file forgotten is merely converted once more, its records
// recognised in the archive.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <utility>

namespace drumlin {

class CompletedFiles {
 public:
  static constexpr std::size_t kKept = 4096;

  void Add(dev_t Device, ino_t Inode, uint64_t Size) {
    const Key K{Device, Inode};
    Forget(Device, Inode);
    Order_.push_front(K);
    Sizes_[K] = {Size, Order_.begin()};
    if (Order_.size() > kKept) {
      Sizes_.erase(Order_.back());
      Order_.pop_back();
    }
  }
  // The size the file had when it was found complete; nothing when it is
  // not known as complete.
  std::optional<uint64_t> SizeOf(dev_t Device, ino_t Inode) const {
    const auto Found = Sizes_.find({Device, Inode});
    if (Found == Sizes_.end()) return std::nullopt;
    return Found->second.first;
  }
  void Forget(dev_t Device, ino_t Inode) {
    const auto Found = Sizes_.find({Device, Inode});
    if (Found == Sizes_.end()) return;
    Order_.erase(Found->second.second);
    Sizes_.erase(Found);
  }

 private:
  using Key = std::pair<dev_t, ino_t>;
  std::list<Key> Order_;  // the latest first
  std::map<Key, std::pair<uint64_t, std::list<Key>::iterator>> Sizes_;
};

}  // namespace drumlin
