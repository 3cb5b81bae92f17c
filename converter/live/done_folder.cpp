/*
 * Moves finished input files into a folder, keeping each base name and adding .1, .2 and so on
 * when it is taken. Move first tries a rename that refuses to replace. Across file systems it
 * instead copies into a nameless file, syncs it, links it under the target name, and only then
 * removes the input. Holds tells whether a path's directory is the folder itself, compared by
 * device and inode so that different spellings match.
 */
#include "live/done_folder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace drumlin {

namespace {

constexpr int kNamesTried = 1000;

std::string BaseName(const std::string& Path) {
  const std::size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// Folder already ends in '/': attempt 0 gives Folder/Name, attempt 2 gives Folder/Name.2.
std::string Candidate(const std::string& Folder, const std::string& Name, int Attempt) {
  return Folder + Name + (Attempt == 0 ? "" : "." + std::to_string(Attempt));
}

// Copies From into a new file at To, on the disk before it has its name;
// false with errno set when it cannot (EEXIST: To is taken).
bool CopyAs(const std::string& From, const std::string& Folder, const std::string& To) {
  const int In = ::open(From.c_str(), O_RDONLY | O_CLOEXEC);
  if (In < 0) return false;
  // O_TMPFILE makes a nameless file in Folder, so a partial copy never appears under To.
  const int Out = ::open(Folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (Out < 0) {
    const int Error = errno;
    ::close(In);
    errno = Error;
    return false;
  }
  struct stat Info {};
  bool Done = ::fstat(In, &Info) == 0;
  // copy_file_range may copy less than asked, so this loops until the size fstat saw is done; a
  // return of 0 before then is reported as EIO.
  for (off_t Left = Info.st_size; Done && Left > 0;) {
    const ssize_t Copied =
        ::copy_file_range(In, nullptr, Out, nullptr, static_cast<size_t>(Left), 0);
    if (Copied < 0 && errno == EINTR) continue;
    if (Copied <= 0) {
      if (Copied == 0) errno = EIO;
      Done = false;
      break;
    }
    Left -= Copied;
  }
  // The permission bits are copied and the data flushed before the link gives the file a name.
  if (Done) Done = ::fchmod(Out, Info.st_mode & 07777) == 0 && ::fsync(Out) == 0;
  if (Done) {
    const std::string Self = "/proc/self/fd/" + std::to_string(Out);
    // Linking the descriptor's /proc path names the nameless file; linkat fails with EEXIST when
    // To exists, so nothing is overwritten.
    Done = ::linkat(AT_FDCWD, Self.c_str(), AT_FDCWD, To.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }
  // errno is kept across both closes, so the caller sees the error of the step that failed.
  const int Error = errno;
  ::close(In);
  ::close(Out);
  errno = Error;
  return Done;
}

}  // namespace

bool DoneFolder::Holds(const std::string& Path) const {
  const std::size_t Slash = Path.rfind('/');
  // A bare name is in the current directory.
  const std::string Folder = Slash == std::string::npos ? "." : Path.substr(0, Slash + 1);
  struct stat Here {
  }, Done{};
  return ::stat(Folder.c_str(), &Here) == 0 && ::stat(Folder_.c_str(), &Done) == 0 &&
         Here.st_dev == Done.st_dev && Here.st_ino == Done.st_ino;
}

DoneFolder::DoneFolder(std::string Folder) : Folder_(std::move(Folder)) {
  // The trailing slash lets Candidate append the name directly.
  if (!Folder_.empty() && Folder_.back() != '/') Folder_ += '/';
}

std::string DoneFolder::Move(const std::string& Path, std::string& Why) {
  std::error_code Ignored;
  // A folder that cannot be made shows up as the rename's own error below.
  std::filesystem::create_directories(Folder_, Ignored);
  const std::string Name = BaseName(Path);
  for (int Attempt = 0; Attempt < kNamesTried; ++Attempt) {
    const std::string To = Candidate(Folder_, Name, Attempt);
    if (::renameat2(AT_FDCWD, Path.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0) return To;
    if (errno == EEXIST) continue;
    if (errno != EXDEV) {
      Why = std::strerror(errno);
      return "";
    }
    // Another file system: a copy first, the input removed once it is safe.
    if (CopyAs(Path, Folder_, To)) {
      // The copy exists but the input stays, so this is reported as a failure naming the copy.
      if (::unlink(Path.c_str()) != 0) {
        Why = std::string("copied to ") + To + " but not removed: " + std::strerror(errno);
        return "";
      }
      return To;
    }
    // The name was taken between attempts; the next suffix is tried.
    if (errno == EEXIST) continue;
    Why = std::strerror(errno);
    return "";
  }
  // Reached when all kNamesTried names, Name through Name.999, are taken.
  Why = "no free name for it in " + Folder_;
  return "";
}

}  // namespace drumlin
