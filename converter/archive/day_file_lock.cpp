/*
 * Opens and locks a day file, and checks beforehand whether a change of it could be made. Take
 * opens the name without following links, requires a regular file and waits for a write lock on
 * the open file over all of it. It then looks at the name again: where it now names another file,
 * one put in place while this process waited, it closes and starts over. On each failure the
 * descriptor is closed and set to -1 before StreamCreateError is raised. WhyDayFileCannotChange
 * probes, without changing anything, the rights that creating, appending to or merging the day
 * file needs.
 */
#include "archive/day_file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "records/stream_error.h"

namespace drumlin {

DayFileLock::~DayFileLock() {
  if (Fd_ >= 0) ::close(Fd_);
}

void DayFileLock::GiveUp(int Error) {
  ::close(Fd_);
  // Set to -1 so that the destructor does not close it again.
  Fd_ = -1;
  throw StreamCreateError(Path_, Error);
}

bool DayFileLock::Take(int FolderFd, const std::string& Name) {
  for (;;) {
    Fd_ = ::openat(FolderFd, Name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (Fd_ < 0) {
      if (errno == ENOENT) return false;
      if (errno == ELOOP) throw StreamCreateError(Path_, "It is a symbolic link, not a day file");
      throw StreamCreateError(Path_, errno);
    }
    if (::fstat(Fd_, &Info_) != 0) GiveUp(errno);
    if (!S_ISREG(Info_.st_mode)) {
      ::close(Fd_);
      Fd_ = -1;
      throw StreamCreateError(Path_, "It is no regular file");
    }
    struct flock Whole {};
    // l_start and l_len stay 0 from the value initialisation, so the lock covers the whole file,
    // including bytes appended later.
    Whole.l_type = F_WRLCK;
    Whole.l_whence = SEEK_SET;
    while (::fcntl(Fd_, F_OFD_SETLKW, &Whole) != 0) {
      if (errno == EINTR) continue;
      const std::string Reason = std::string("It cannot be locked: ") + std::strerror(errno);
      ::close(Fd_);
      Fd_ = -1;
      throw StreamCreateError(Path_, Reason);
    }
    // Stated again after the wait, so that Info_ gives the file as the last holder of the lock
    // left it.
    if (::fstat(Fd_, &Info_) != 0) GiveUp(errno);
    struct stat Now {};
    // Only the same device and inode mean the name still names the file locked.
    if (::fstatat(FolderFd, Name.c_str(), &Now, AT_SYMLINK_NOFOLLOW) == 0 &&
        Now.st_dev == Info_.st_dev && Now.st_ino == Info_.st_ino)
      return true;
    ::close(Fd_);
    Fd_ = -1;
  }
}

std::string WhyDayFileCannotChange(int FolderFd, const std::string& Name) {
  struct stat Info {};
  if (::fstatat(FolderFd, Name.c_str(), &Info, AT_SYMLINK_NOFOLLOW) != 0) {
    // A new day file: the folder must take a file.
    if (errno != ENOENT) return std::strerror(errno);
    return ::faccessat(FolderFd, ".", W_OK, AT_EACCESS) == 0 ? "" : std::strerror(errno);
  }
  if (S_ISLNK(Info.st_mode)) return "It is a symbolic link, not a day file";
  if (!S_ISREG(Info.st_mode)) return "It is no regular file";
  // Appended to, it must open for writing.
  const int Fd = ::openat(FolderFd, Name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (Fd < 0) return std::strerror(errno);
  ::close(Fd);
  // Merged, a new file takes its place: the folder must take one, and this
  // process must be able to give it the day file's owner and group.
  const int Probe = ::openat(FolderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (Probe < 0) {
    // Without unnamed files here, the probe falls back to the folder's write right and to
    // ownership: only root can give a file another user's owner.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return std::strerror(errno);
    if (::faccessat(FolderFd, ".", W_OK, AT_EACCESS) != 0) return std::strerror(errno);
    if (Info.st_uid != ::geteuid() && ::geteuid() != 0)
      return "It belongs to another user, whose ownership a merge could not keep";
    return "";
  }
  const bool Owned = ::fchown(Probe, Info.st_uid, Info.st_gid) == 0;
  // Kept before close, which may change errno.
  const int Error = errno;
  ::close(Probe);
  if (Owned) return "";
  return std::string("A new file of this process cannot have its owner and group (") +
         std::strerror(Error) + "), which a merge must keep";
}

}  // namespace drumlin
