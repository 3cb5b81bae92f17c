// A day file held still for reading its rows: open for reading with a
// shared lock of the kind writers take exclusively (a POSIX open-file
// lock over the whole file), so that no writer changes it while it is
// read, and writers wait. Where the name has another file once the lock is
// held (a merge renamed a new day file into place), the new one is taken.
#pragma once

#include <sys/stat.h>

#include <string>

namespace tsindex {

class DayFileHold {
 public:
  DayFileHold() = default;
  ~DayFileHold();
  DayFileHold(const DayFileHold&) = delete;
  DayFileHold& operator=(const DayFileHold&) = delete;

  enum class Outcome { Held, Missing, Busy, Failed };
  // Opens Path and locks it, waiting for writers when Wait, else giving
  // Busy at once. Missing: no file has the name; Failed: it cannot be
  // opened or locked, or is no regular file (Problem() says why).
  Outcome Take(const std::string& Path, bool Wait);

  int Fd() const { return Fd_; }
  const struct stat& Info() const { return Info_; }
  const std::string& Problem() const { return Problem_; }
  void Release();

 private:
  int Fd_ = -1;
  struct stat Info_ {};
  std::string Problem_;
};

// Size, modification time and inode of a file, as the index compares them.
struct FileStamp {
  int64_t Size = -1;  // -1: no such file
  int64_t ModTimeNs = 0;
  int64_t Inode = 0;  // a merged day file is a new file
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const struct stat& Info);
// Of the file at Path (not following a link); Size -1 where there is none.
FileStamp StampOf(const std::string& Path);

}  // namespace tsindex
