/*
 * Gives a folder descriptor one owner and walks the archive's folders through descriptors. OpenTop
 * opens the archive's folder once, making its missing parents, and keeps it in Top_. Open and Find
 * then go down one name at a time, with openat relative to the folder reached so far and
 * O_NOFOLLOW, so a symbolic link stops the walk. Open makes missing names and reports links
 * through Problem; Find makes nothing. Both return a descriptor the caller owns, apart from Top_.
 */
#include "archive/archive_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "records/stream_error.h"

namespace drumlin {

FolderHandle::~FolderHandle() {
  if (Fd_ >= 0) ::close(Fd_);
}

// The self check keeps self-assignment from closing the descriptor it would keep; the other object
// is left empty so its destructor closes nothing.
FolderHandle& FolderHandle::operator=(FolderHandle&& Other) noexcept {
  if (this != &Other) {
    if (Fd_ >= 0) ::close(Fd_);
    Fd_ = Other.Fd_;
    Other.Fd_ = -1;
  }
  return *this;
}

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

}  // namespace

int ArchiveFolders::OpenTop() {
  if (Top_) return Top_.Fd();
  int Fd = ::open(Folder_.c_str(), kFolderFlags);
  // Only ENOENT goes on to make the parents; any other failure is raised at once.
  if (Fd >= 0 || errno != ENOENT) {
    if (Fd < 0) throw StreamCreateError(Folder_, errno);
    Top_ = FolderHandle(Fd);
    return Fd;
  }
  // The search starts at 1 so the leading '/' gives no empty name: for "/a/b/" it makes "/a" then
  // "/a/b", the trailing '/' making the folder itself.
  for (std::size_t Slash = Folder_.find('/', 1); Slash != std::string::npos;
       Slash = Folder_.find('/', Slash + 1)) {
    const std::string Part = Folder_.substr(0, Slash);
    if (::mkdir(Part.c_str(), 0777) != 0 && errno != EEXIST) throw StreamCreateError(Part, errno);
  }
  Fd = ::open(Folder_.c_str(), kFolderFlags);
  if (Fd < 0) throw StreamCreateError(Folder_, errno);
  Top_ = FolderHandle(Fd);
  return Fd;
}

FolderHandle ArchiveFolders::Open(const std::string& Relative, std::string& Problem, bool& Made) {
  const int Top = OpenTop();
  FolderHandle Current;
  const auto Here = [&] { return Current ? Current.Fd() : Top; };
  for (std::size_t Begin = 0; Begin < Relative.size();) {
    std::size_t End = Relative.find('/', Begin);
    if (End == std::string::npos) End = Relative.size();
    const std::string Name = Relative.substr(Begin, End - Begin);
    const std::string Whole = Folder_ + Relative.substr(0, End);
    // Reset for each name, so Made ends up telling only about the last one.
    Made = false;
    for (bool Tried = false;;) {
      // O_NOFOLLOW with O_PATH opens a link itself, which O_DIRECTORY then
      // refuses: a link never leads anywhere.
      const int Next = ::openat(Here(), Name.c_str(), kFolderFlags | O_NOFOLLOW);
      if (Next >= 0) {
        Current = FolderHandle(Next);
        break;
      }
      const int Error = errno;
      // Nothing of that name (a link would have been opened itself): made,
      // then opened. One that another process made meanwhile is opened as
      // well, and is looked at like any other.
      if (Error == ENOENT && !Tried) {
        if (::mkdirat(Here(), Name.c_str(), 0777) == 0)
          Made = true;
        else if (errno != EEXIST)
          throw StreamCreateError(Whole, errno);
        // One make per name: a second ENOENT falls through to the link check and the raise.
        Tried = true;
        continue;
      }
      struct stat Info {};
      if (::fstatat(Here(), Name.c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(Info.st_mode)) {
        Problem = Relative.substr(0, End) + " in the archive is a symbolic link";
        return FolderHandle();
      }
      throw StreamCreateError(Whole, Error);
    }
    Begin = End + 1;
  }
  // An empty Relative opens no name, so a duplicate of the top is returned and the caller never
  // closes Top_.
  if (!Current) Current = FolderHandle(::fcntl(Top, F_DUPFD_CLOEXEC, 0));
  return Current;
}

FolderHandle ArchiveFolders::Find(const std::string& Relative) {
  // A failed open gives -1, an empty handle, which ends the loop at the first name that cannot be
  // opened.
  FolderHandle Current(Top_ ? ::fcntl(Top_.Fd(), F_DUPFD_CLOEXEC, 0)
                            : ::open(Folder_.c_str(), kFolderFlags));
  for (std::size_t Begin = 0; Current && Begin < Relative.size();) {
    std::size_t End = Relative.find('/', Begin);
    if (End == std::string::npos) End = Relative.size();
    const std::string Name = Relative.substr(Begin, End - Begin);
    Current = FolderHandle(::openat(Current.Fd(), Name.c_str(), kFolderFlags | O_NOFOLLOW));
    Begin = End + 1;
  }
  return Current;
}

}  // namespace drumlin
