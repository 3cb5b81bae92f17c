/*
 * Runs DRUMLIN as a child process for the live-archive tests and supplies the helpers those tests
 * lean on. LiveDrumlin forks and execs the program in the work folder, with its output appended to
 * a log that Log and Count read back while it runs. Running and Stop reap the child and set Pid_
 * to -1, so the destructor kills only a process not yet reaped. Eventually polls a condition every
 * 20 ms, GrowingFile appends a fixed byte string piece by piece through one descriptor, and
 * ArchiveRecords and OneShotArchive produce what a live archive is compared with.
 */
#include "live_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "testsupport/files.h"

namespace drumlin::test {

LiveDrumlin::LiveDrumlin(const std::vector<std::string>& Arguments, const std::string& WorkDir)
    : LogPath_(WorkDir + "live.log") {
  std::vector<std::string> Words = {DrumlinProgram()};
  Words.insert(Words.end(), Arguments.begin(), Arguments.end());
  std::vector<char*> Argv;
  for (std::string& Word : Words) Argv.push_back(Word.data());
  Argv.push_back(nullptr);
  // Opened before the fork so the child inherits it; O_APPEND lets several runs in one folder add
  // to the same log.
  const int Log = ::open(LogPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (Log < 0) throw std::runtime_error("cannot make the log " + LogPath_);
  Pid_ = ::fork();
  if (Pid_ == 0) {
    // Every failure in the child ends it with status 127 through _exit, so the parent's buffers
    // and test state are not flushed a second time.
    if (::chdir(WorkDir.c_str()) != 0) ::_exit(127);
    ::dup2(Log, 1);
    ::dup2(Log, 2);
    ::setenv("LC_ALL", "C", 1);
    ::execv(Argv[0], Argv.data());
    ::_exit(127);
  }
  ::close(Log);
}

LiveDrumlin::~LiveDrumlin() {
  if (Running()) Stop(SIGKILL);
}

std::string LiveDrumlin::Log() const { return ReadWholeFile(LogPath_); }

int LiveDrumlin::Count(const std::string& Text) const {
  std::istringstream Lines(Log());
  int Found = 0;
  for (std::string Line; std::getline(Lines, Line);)
    if (Line.find(Text) != std::string::npos) ++Found;
  return Found;
}

bool LiveDrumlin::Running() {
  if (Pid_ < 0) return false;
  int Status = 0;
  // A result of 0 means the child is still running; a reaped exit or an error both count as ended.
  if (::waitpid(Pid_, &Status, WNOHANG) == 0) return true;
  Pid_ = -1;
  return false;
}

int LiveDrumlin::Stop(int Signal) {
  if (Pid_ < 0) return -1;
  ::kill(Pid_, Signal);
  int Status = 0;
  ::waitpid(Pid_, &Status, 0);
  Pid_ = -1;
  // A run ended by a signal, such as the destructor's SIGKILL, gives -1 instead of an exit status.
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

bool Eventually(const std::function<bool()>& Condition, std::chrono::milliseconds Limit) {
  const auto Until = std::chrono::steady_clock::now() + Limit;
  while (!Condition()) {
    // The deadline is checked only after a failed check of Condition, so a condition that holds at
    // the last look still passes.
    if (std::chrono::steady_clock::now() > Until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::vector<std::string> LiveArguments(const std::vector<std::string>& Extra,
                                       const std::string& Pattern) {
  std::vector<std::string> Arguments = {Pattern, "/sds:arch", "/streams", "/net:XX", "/watch"};
  Arguments.insert(Arguments.end(), Extra.begin(), Extra.end());
  return Arguments;
}

GrowingFile::GrowingFile(std::string Path, std::string Bytes)
    : Path_(std::move(Path)), Bytes_(std::move(Bytes)) {}

GrowingFile::~GrowingFile() { Close(); }

void GrowingFile::Write(std::size_t Count) {
  if (Fd_ < 0) Fd_ = ::open(Path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (Fd_ < 0) throw std::runtime_error("cannot write " + Path_);
  // Clamped to what is left: once Done, a call still opens the file but writes nothing.
  Count = std::min(Count, Bytes_.size() - Written_);
  if (Count > 0 && ::write(Fd_, Bytes_.data() + Written_, Count) != static_cast<ssize_t>(Count))
    throw std::runtime_error("short write to " + Path_);
  Written_ += Count;
}

void GrowingFile::Close() {
  if (Fd_ >= 0) ::close(Fd_);
  Fd_ = -1;
}

std::multiset<std::string> ArchiveRecords(const std::string& Folder) {
  std::multiset<std::string> Records;
  for (const auto& [Relative, Bytes] : Tree(Folder)) {
    // An empty problem string means the day file passed the libmseed check.
    EXPECT_EQ(DayFileProblem(Folder, Relative), "");
    for (std::string& Record : Split(Bytes)) Records.insert(Record);
  }
  return Records;
}

ArchiveTree OneShotArchive(const std::map<std::string, std::string>& Files) {
  ScratchDirectory Work;
  std::vector<std::string> Names;
  std::filesystem::create_directories(Work.File("in"));
  for (const auto& [Name, Bytes] : Files) {
    WriteWholeFile(Work.File("in/" + Name), Bytes);
    Names.push_back(Name);
  }
  const ProgramRun Run = Ingest(Work, Names);
  EXPECT_EQ(Run.Status, 0) << Run.Errors;
  // The tree is a map of strings, so it still holds the archive after Work goes out of scope.
  return Tree(Work.File("arch"));
}

}  // namespace drumlin::test
