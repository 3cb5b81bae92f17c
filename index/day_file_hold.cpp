/*
 * Opens a day file for reading and puts a shared lock over all of it, retrying until the locked
 * descriptor is the file that the path still names. It also reduces a file's status to a stamp of
 * size, nanosecond modification time and inode.
 */
#include "index/day_file_hold.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tsindex {

DayFileHold::~DayFileHold() { Release(); }

void DayFileHold::Release() {
  if (Fd_ >= 0) ::close(Fd_);
  Fd_ = -1;
}

DayFileHold::Outcome DayFileHold::Take(const std::string& Path, bool Wait) {
  Release();
  for (;;) {
    // O_NOFOLLOW makes a symbolic link fail to open (Failed), and O_NONBLOCK keeps the open from
    // blocking on anything that is not a regular file.
    Fd_ = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (Fd_ < 0) {
      if (errno == ENOENT) return Outcome::Missing;
      Problem_ = std::strerror(errno);
      return Outcome::Failed;
    }
    if (::fstat(Fd_, &Info_) != 0 || !S_ISREG(Info_.st_mode)) {
      Problem_ = "no regular file";
      Release();
      return Outcome::Failed;
    }
    // Zero start and length cover the whole file however far it grows, and open-file locks need
    // l_pid zero, which the zeroing gives.
    struct flock Whole {};
    Whole.l_type = F_RDLCK;
    Whole.l_whence = SEEK_SET;
    while (::fcntl(Fd_, Wait ? F_OFD_SETLKW : F_OFD_SETLK, &Whole) != 0) {
      if (errno == EINTR) continue;
      const int Error = errno;
      Release();
      if (Error == EAGAIN || Error == EACCES) return Outcome::Busy;
      Problem_ = std::string("cannot be locked: ") + std::strerror(Error);
      return Outcome::Failed;
    }
    struct stat Now {};
    // While waiting, a rename may have put a new file under the name; then this descriptor is
    // dropped and the loop opens the new one. Info_ is read again so the size is as it stands
    // under the lock.
    if (::fstat(Fd_, &Info_) == 0 && ::lstat(Path.c_str(), &Now) == 0 &&
        Now.st_dev == Info_.st_dev && Now.st_ino == Info_.st_ino)
      return Outcome::Held;
    Release();
  }
}

FileStamp StampOf(const struct stat& Info) {
  // For example, 2 seconds and 5 nanoseconds give 2000000005.
  return {static_cast<int64_t>(Info.st_size),
          static_cast<int64_t>(Info.st_mtim.tv_sec) * 1000000000 + Info.st_mtim.tv_nsec,
          static_cast<int64_t>(Info.st_ino)};
}

FileStamp StampOf(const std::string& Path) {
  struct stat Info {};
  if (::lstat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode)) return {};
  return StampOf(Info);
}

}  // namespace tsindex
