// A day file held for a change: open for reading and writing and locked. A
// day file is changed only under its lock, so any number of processes (on
// one machine, or on several over a file system with POSIX locks) may put
// records into it at once. The lock belongs to the open file, so that no
// other descriptor of the file this process opens and closes can release
// it; a process that ends, in whatever way, releases it.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace drumlin {

class DayFileLock {
 public:
  // Path names the day file in messages.
  explicit DayFileLock(const std::string& Path) : Path_(Path) {}
  ~DayFileLock();
  DayFileLock(const DayFileLock&) = delete;
  DayFileLock& operator=(const DayFileLock&) = delete;

  // Opens and locks the day file Name of the folder FolderFd, waiting for
  // the lock; false when no file has the name. When the name has another
  // file once the lock is held (another process put a new day file in
  // place), it starts again with that one. Raises StreamCreateError naming
  // the day file when it cannot be opened or locked, is a symbolic link, or
  // is no regular file.
  bool Take(int FolderFd, const std::string& Name);

  int Fd() const { return Fd_; }
  // The file as it was when the lock was taken.
  const struct stat& Info() const { return Info_; }

 private:
  [[noreturn]] void GiveUp(int Error);

  std::string Path_;
  int Fd_ = -1;
  struct stat Info_ {};
};

// Why a change of the day file Name of the folder FolderFd could not keep
// its owner, group and mode, or could not be made at all, whether the run's
// records would be appended or merged; empty when it could. Looked at
// before anything changes, so that a run that cannot complete a day file
// fails in either order of its inputs without changing one.
std::string WhyDayFileCannotChange(int FolderFd, const std::string& Name);

}  // namespace drumlin
