/*
 * Writes a file through a hidden temporary in the target's folder, made with mkstemp, and renames
 * it over the target on Commit. The temporary's name is also kept in a fixed static buffer with a
 * flag, for the SIGINT, SIGTERM and SIGHUP handler that removes it. That shared pair holds one
 * name for the whole process, so the handler knows only the most recently made temporary. Fail,
 * the destructor and Commit clear the flag before the temporary is removed or renamed.
 */
#include "common/whole_file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace viewer {

namespace {

// The temporary's name for the signal handler: a fixed buffer, since the
// handler may neither allocate nor lock.
char PendingName[4096];
volatile sig_atomic_t Pending = 0;

void RemoveAndReraise(int Signal) {
  // After removing the file the default action is restored and the signal raised again, so the
  // process still ends by that signal.
  RemoveTemporaryFile();
  ::signal(Signal, SIG_DFL);
  ::raise(Signal);
}

void WatchSignals() {
  for (const int Signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction Action;
    std::memset(&Action, 0, sizeof Action);
    Action.sa_handler = RemoveAndReraise;
    ::sigaction(Signal, &Action, nullptr);
  }
}

}  // namespace

void RemoveTemporaryFile() {
  if (Pending) {
    ::unlink(PendingName);
    Pending = 0;
  }
}

WholeFile::WholeFile(std::string Target) : Target_(std::move(Target)) {
  const std::filesystem::path Path(Target_);
  // "out.msd" without a folder gives "./.out.msd.XXXXXX"; staying in the target's folder keeps the
  // rename within one file system.
  const std::string Folder = Path.has_parent_path() ? Path.parent_path().string() : ".";
  std::string Template = Folder + "/." + Path.filename().string() + ".XXXXXX";
  // The name and its terminating zero must fit the handler's buffer, hence >=.
  if (Template.size() >= sizeof PendingName) {
    Problem_ = "name too long";
    return;
  }
  const int Fd = ::mkstemp(Template.data());
  if (Fd < 0) {
    Problem_ = std::strerror(errno);
    return;
  }
  ::close(Fd);
  Temporary_ = Template;
  std::memcpy(PendingName, Temporary_.c_str(), Temporary_.size() + 1);
  // Set after the buffer holds the whole name, so the handler never reads half of one.
  Pending = 1;
  WatchSignals();
}

WholeFile::~WholeFile() {
  if (!Committed_ && !Temporary_.empty()) {
    Pending = 0;
    ::unlink(Temporary_.c_str());
  }
}

void WholeFile::Fail(std::string Problem) {
  Problem_ = std::move(Problem);
  if (!Temporary_.empty()) {
    Pending = 0;
    ::unlink(Temporary_.c_str());
    Temporary_.clear();
  }
}

bool WholeFile::Commit() {
  if (Temporary_.empty()) return false;
  const auto Fail = [this](std::string Problem) {
    this->Fail(std::move(Problem));
    return false;
  };
  // A new file gets the bits any new file gets; one that replaces an older
  // file keeps that one's.
  mode_t Mode;
  struct stat Old;
  if (::stat(Target_.c_str(), &Old) == 0) {
    Mode = Old.st_mode & 07777;
  } else {
    // The umask can only be read by setting it, so it is put back at once; umask 022 gives 0644.
    const mode_t Mask = ::umask(0);
    ::umask(Mask);
    Mode = 0666 & ~Mask;
  }
  const int Fd = ::open(Temporary_.c_str(), O_RDONLY);
  if (Fd < 0) return Fail(std::strerror(errno));
  // mkstemp made the file 0600, so without fchmod the result would be readable by its owner only.
  const bool Synced = ::fchmod(Fd, Mode) == 0 && ::fsync(Fd) == 0;
  // Saved because close may change errno.
  const int Error = errno;
  ::close(Fd);
  if (!Synced) return Fail(std::strerror(Error));
  if (::rename(Temporary_.c_str(), Target_.c_str()) != 0) return Fail(std::strerror(errno));
  Committed_ = true;
  Pending = 0;
  return true;
}

}  // namespace viewer
