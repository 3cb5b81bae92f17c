#include "index/rows_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "archive/archive_index.h"

namespace tsindex {

namespace {

// Bytes staged before a group is read ahead: a few records of every day
// file at a time, so that the groups' sections are hashed side by side,
// and little is left for the commit.
constexpr int64_t kGroupBytes = 4 << 20;
// Day files followed at most: a run of many streams reads the rest at the
// commit, its memory bounded.
constexpr std::size_t kMostFiles = 1024;

}  // namespace

RowsAhead::RowsAhead(std::string Archive, RowWorkers& Workers)
    : Archive_(std::move(Archive)), Workers_(Workers) {}

RowsAhead::~RowsAhead() { TakeGroup(); }

void RowsAhead::Drop(Staging& S) {
  S.Useless = true;
  S.Rows = FileRows{};
}

void RowsAhead::Staged(const std::string& DayFile, int Fd, uint64_t Bytes) {
  // A commit that did not end leaves files that may have closed.
  if (Committing_) Forget();
  auto At = Files_.find(DayFile);
  if (At == Files_.end()) {
    if (Files_.size() >= kMostFiles) return;
    At = Files_.try_emplace(DayFile).first;
    // Staged records of a day file that is there already go into it: their
    // file does not become the day file.
    Staging& S = At->second;
    struct stat Info;
    if (::fstatat(AT_FDCWD, (Archive_ + DayFile).c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0 ||
        ::fstat(Fd, &Info) != 0)
      Drop(S);
    else
      S.Inode = static_cast<int64_t>(Info.st_ino);
  }
  Staging& S = At->second;
  if (S.Useless) return;
  S.Fd = Fd;
  Waiting_ += static_cast<int64_t>(Bytes) - S.Staged;
  S.Staged = static_cast<int64_t>(Bytes);
  if (Group_.valid()) {
    if (Group_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    TakeGroup();
  }
  if (Waiting_ >= kGroupBytes) SubmitGroup();
}

void RowsAhead::SubmitGroup() {
  // The files of the group through descriptors of its own, which the
  // group closes: the archive may close its own meanwhile.
  std::vector<DayFileToRead> Files;
  for (auto& [Name, S] : Files_) {
    if (S.Useless || S.Staged <= S.Done) continue;
    if (Files.size() >= static_cast<std::size_t>(drumlin::kIndexDescriptorsAtOnce)) break;
    DayFileToRead F;
    F.FileName = Name;
    F.Fd = ::fcntl(S.Fd, F_DUPFD_CLOEXEC, 3);
    if (F.Fd < 0) break;
    F.Limit = S.Staged;
    if (!S.Rows.Rows.empty()) F.Continued = RowsToContinue{S.Rows.Rows.back(), S.Rows.Tail};
    Files.push_back(std::move(F));
  }
  Waiting_ = 0;
  if (Files.empty()) return;
  Group_ = Workers_.Run([Archive = Archive_, Files = std::move(Files)] {
    return ComputeRowsAndClose(Archive, Files, nullptr);
  });
}

void RowsAhead::TakeGroup() {
  if (!Group_.valid()) return;
  std::vector<ComputedFile> Computed;
  try {
    Computed = Group_.get();
  } catch (...) {
    for (auto& [Name, S] : Files_) Drop(S);
    return;
  }
  for (ComputedFile& F : Computed) {
    Staging& S = Files_[F.FileName];
    if (S.Useless) continue;
    if (F.Unread || F.Rows.HadProblem) {
      Drop(S);
      continue;
    }
    // The rows read replace those from where the reading began.
    std::erase_if(S.Rows.Rows,
                  [&](const IndexRow& Row) { return Row.ByteOffset >= F.ReplacedFrom; });
    for (IndexRow& Row : F.Rows.Rows) S.Rows.Rows.push_back(std::move(Row));
    S.Rows.Tail = std::move(F.Rows.Tail);
    S.Done = F.Rows.End;
  }
}

bool RowsAhead::Continue(const std::string& DayFile, int Fd, DayFileToRead& Read) {
  const auto At = Files_.find(DayFile);
  if (At == Files_.end()) return false;
  TakeGroup();
  Staging& S = At->second;
  struct stat Info;
  const bool Same = !S.Useless && !S.Rows.Rows.empty() && ::fstat(Fd, &Info) == 0 &&
                    static_cast<int64_t>(Info.st_ino) == S.Inode;
  if (Same) {
    Read.Continued = RowsToContinue{S.Rows.Rows.back(), S.Rows.Tail};
    S.Rows.Rows.pop_back();
    Read.Earlier = std::move(S.Rows.Rows);
  }
  Files_.erase(At);
  return Same;
}

void RowsAhead::Forget() {
  TakeGroup();
  Files_.clear();
  Waiting_ = 0;
  Committing_ = false;
}

}  // namespace tsindex
