#include "archive/hidden_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "records/stream_error.h"

namespace drumlin {

namespace {

// What every hidden name of the archive's own holds after the day file's
// name: ".XX.DM01..HHZ.D.2024.123.sds-4711-0".
constexpr char kHiddenMark[] = ".sds-";

bool IsUnsupportedUnnamedFile(int Error) {
  // Old kernels take the flag for a folder's open; some file systems have
  // no unnamed files.
  return Error == EOPNOTSUPP || Error == EISDIR || Error == EINVAL;
}

// Whether an unnamed file can be given a name later through /proc (looked
// at once per program).
bool CanNameUnnamedFiles() {
  static const bool Can = ::access("/proc/self/fd", X_OK) == 0;
  return Can;
}

// A lock on the whole file, held until it is closed; false when another
// process holds one.
bool Lock(int Fd) {
  struct flock Whole {};
  Whole.l_type = F_WRLCK;
  Whole.l_whence = SEEK_SET;
  return ::fcntl(Fd, F_OFD_SETLK, &Whole) == 0;
}

std::string HiddenNameFor(const std::string& Name, unsigned Attempt) {
  char Suffix[48];
  std::snprintf(Suffix, sizeof Suffix, "%s%ld-%u", kHiddenMark, static_cast<long>(::getpid()),
                Attempt);
  return "." + Name + Suffix;
}

// Whether Name in the folder is the very file Fd.
bool NameIsFile(int FolderFd, const std::string& Name, int Fd) {
  struct stat ByName {
  }, ByFd{};
  return ::fstatat(FolderFd, Name.c_str(), &ByName, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(Fd, &ByFd) == 0 && ByName.st_dev == ByFd.st_dev && ByName.st_ino == ByFd.st_ino;
}

}  // namespace

HiddenFile::HiddenFile(int FolderFd, const std::string& Name, const std::string& Path)
    : FolderFd_(FolderFd), Name_(Name), Path_(Path) {
  if (CanNameUnnamedFiles()) {
    Fd_ = ::openat(FolderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (Fd_ >= 0) return;
    if (!IsUnsupportedUnnamedFile(errno)) throw StreamCreateError(Path, errno);
  }
  for (unsigned Attempt = 0;; ++Attempt) {
    const std::string Hidden = HiddenNameFor(Name, Attempt);
    Fd_ = ::openat(FolderFd, Hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   0666);
    if (Fd_ < 0 && errno == EEXIST) continue;
    if (Fd_ < 0) throw StreamCreateError(Path, errno);
    // A run that cleans up may have taken the file for a leftover between
    // its making and its lock: then it goes on under another name.
    if (Lock(Fd_) && NameIsFile(FolderFd, Hidden, Fd_)) {
      HiddenName_ = Hidden;
      return;
    }
    ::close(Fd_);
    Fd_ = -1;
  }
}

HiddenFile::~HiddenFile() {
  if (!HiddenName_.empty()) ::unlinkat(FolderFd_, HiddenName_.c_str(), 0);
  if (Fd_ >= 0) ::close(Fd_);
}

bool HiddenFile::LinkAsDayFile() {
  if (HiddenName_.empty()) {
    const std::string Self = "/proc/self/fd/" + std::to_string(Fd_);
    return ::linkat(AT_FDCWD, Self.c_str(), FolderFd_, Name_.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }
  if (::linkat(FolderFd_, HiddenName_.c_str(), FolderFd_, Name_.c_str(), 0) != 0) return false;
  ::unlinkat(FolderFd_, HiddenName_.c_str(), 0);
  HiddenName_.clear();
  return true;
}

void HiddenFile::TakeHiddenName() {
  if (!Lock(Fd_)) throw StreamWriteError(Path_, errno);
  const std::string Self = "/proc/self/fd/" + std::to_string(Fd_);
  for (unsigned Attempt = 0; HiddenName_.empty(); ++Attempt) {
    const std::string Hidden = HiddenNameFor(Name_, Attempt);
    if (::linkat(AT_FDCWD, Self.c_str(), FolderFd_, Hidden.c_str(), AT_SYMLINK_FOLLOW) == 0)
      HiddenName_ = Hidden;
    else if (errno != EEXIST)
      throw StreamWriteError(Path_, errno);
  }
}

void HiddenFile::ReplaceDayFile() {
  if (HiddenName_.empty()) TakeHiddenName();
  if (::renameat(FolderFd_, HiddenName_.c_str(), FolderFd_, Name_.c_str()) != 0)
    throw StreamWriteError(Path_, errno);
  HiddenName_.clear();
}

bool HiddenFile::IsHiddenName(const std::string& Name) {
  return Name.size() > 1 && Name[0] == '.' && Name.find(kHiddenMark) != std::string::npos;
}

void HiddenFile::RemoveIfLeftOver(int FolderFd, const std::string& Name) {
  const int Fd = ::openat(FolderFd, Name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (Fd < 0) return;
  // Its lock is free only when the process that made the file is gone; the
  // lock taken here keeps a new process from making it its own meanwhile.
  if (Lock(Fd) && NameIsFile(FolderFd, Name, Fd)) ::unlinkat(FolderFd, Name.c_str(), 0);
  ::close(Fd);
}

}  // namespace drumlin
