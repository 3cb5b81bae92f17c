#include "index/index_keeper.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "index/index_reader.h"
#include "index/index_schema.h"
#include "index/md5_lanes.h"

namespace tsindex {

namespace {

// Day files whose rows are written in one transaction at most.
constexpr std::size_t kBatch = 256;
// Bytes of a group to read from which it is read on both cores.
constexpr int64_t kSplitBytes = 4 << 20;

}  // namespace

IndexKeeper::IndexKeeper(const std::string& Archive, const std::string& Location)
    : Archive_(Archive),
      Location_(Location),
      Name_(IsPostgresUri(Location) ? Location : IndexFileOf(Location)),
      Ahead_(Archive.ends_with('/') ? Archive : Archive + '/', Workers_) {
  struct stat Info;
  // A missing index file is made when the first day file changes, so that
  // a run that archives nothing leaves no file behind.
  if (IsPostgresUri(Location) || ::lstat(Name_.c_str(), &Info) == 0) Open();
}

void IndexKeeper::Open() {
  Opened_ = true;
  try {
    if (!IsPostgresUri(Location_)) {
      struct stat Info;
      MadeAnew_ = ::lstat(Name_.c_str(), &Info) != 0;
    }
    std::unique_ptr<Database> Db = OpenIndexDatabase(Location_, true);
    Name_ = Db->Name();
    PrepareSchema(*Db, true);
    Writer_ = std::make_unique<IndexWriter>(std::move(Db), Archive_);
    // Day files that killed runs left pending are redone first, whether
    // or not this run changes them.
    Writer_->RedoPending(nullptr);
  } catch (const IndexError& Error) {
    Fail(Error.what());
  }
}

IndexKeeper::~IndexKeeper() {
  try {
    Flush(true);
  } catch (...) {
  }
}

void IndexKeeper::Fail(const std::string& Why) {
  if (Problem_.empty()) Problem_ = Why;
  Writer_.reset();
  for (const DayFileToRead& F : Group_) ::close(F.Fd);
  Group_.clear();
  try {
    Workers_.Take();
  } catch (...) {
  }
  Submitted_ = 0;
  Marked_.clear();
  Ahead_.Forget();
}

void IndexKeeper::SubmitGroup() {
  if (Group_.empty()) return;
  Submitted_ += Group_.size();
  // Where there is much to read, in two halves, one for each worker, so
  // that the few day files of a commit are hashed on both cores; the few
  // records a live archive appends each second in one piece, which costs
  // less processor time.
  int64_t Bytes = 0;
  for (const DayFileToRead& F : Group_)
    Bytes +=
        F.Stamp.Size - (F.Continued ? F.Continued->Last.ByteOffset + F.Continued->Last.Bytes : 0);
  const std::size_t Half =
      Bytes >= kSplitBytes ? (Group_.size() + 1) / 2 : std::max<std::size_t>(Group_.size(), 1);
  for (std::size_t From = 0; From < Group_.size(); From += Half) {
    std::vector<DayFileToRead> Files(
        std::make_move_iterator(Group_.begin() + static_cast<std::ptrdiff_t>(From)),
        std::make_move_iterator(Group_.begin() +
                                static_cast<std::ptrdiff_t>(std::min(From + Half, Group_.size()))));
    Workers_.Submit([Archive = Writer_->Archive(), Files = std::move(Files)] {
      return ComputeRowsAndClose(Archive, Files, nullptr);
    });
  }
  Group_.clear();
}

void IndexKeeper::WillChange(const std::vector<std::string>& DayFiles) {
  if (!Opened_) Open();
  Ahead_.CommitBegins();
  if (!Writer_) return;
  try {
    Writer_->MarkPending(DayFiles);
    Marked_.insert(Marked_.end(), DayFiles.begin(), DayFiles.end());
  } catch (const IndexError& Error) {
    Fail(Error.what());
  }
}

void IndexKeeper::Changed(const std::string& DayFile, int Fd, const drumlin::DayFileChange& Change,
                          uint64_t SizeBefore) {
  if (!Writer_) return;
  try {
    struct stat Info;
    if (::fstat(Fd, &Info) != 0) {
      // Left marked pending: the next run redoes it.
      std::erase(Marked_, DayFile);
      return;
    }
    const int64_t From = Change.How == drumlin::DayFileChange::Kind::Appended
                             ? static_cast<int64_t>(SizeBefore)
                             : -1;
    const FileStamp Stamp = StampOf(Info);
    std::optional<RowsToContinue> Continued = Writer_->ContinuationOf(DayFile, Stamp, From);
    // The duplicate shares the open file and its lock: the day file stays
    // locked until its rows are computed.
    const int Held = ::fcntl(Fd, F_DUPFD_CLOEXEC, 3);
    if (Held < 0) {
      // Left marked pending: the next run redoes it.
      std::erase(Marked_, DayFile);
      return;
    }
    DayFileToRead Read{DayFile, Held, Stamp, std::move(Continued), {}, -1};
    if (Change.How == drumlin::DayFileChange::Kind::Created) Ahead_.Continue(DayFile, Held, Read);
    Group_.push_back(std::move(Read));
    if (Group_.size() >= static_cast<std::size_t>(kMd5Lanes)) SubmitGroup();
    // A commit of many day files writes their rows a batch at a time, so
    // that memory stays bounded.
    if (Submitted_ + Group_.size() >= kBatch) Flush(false);
  } catch (const IndexError& Error) {
    Fail(Error.what());
  }
}

void IndexKeeper::Staged(const std::string& DayFile, int Fd, uint64_t Bytes) {
  if (Problem_.empty()) Ahead_.Staged(DayFile, Fd, Bytes);
}

void IndexKeeper::CommitDone() {
  try {
    Flush(true);
  } catch (const IndexError& Error) {
    Fail(Error.what());
  }
}

void IndexKeeper::Flush(bool Whole) {
  if (Whole) Ahead_.Forget();
  if (!Writer_) return;
  SubmitGroup();
  const std::vector<ComputedFile> Computed = Workers_.Take();
  Submitted_ = 0;
  if (Computed.empty() && Marked_.empty()) return;
  // A day file changed again since its rows were computed is left to the
  // run that changed it; it marked the day file itself.
  std::vector<std::string> Done;
  if (Whole) {
    Done.swap(Marked_);
  } else {
    std::unordered_set<std::string> Written;
    for (const ComputedFile& F : Computed) {
      Done.push_back(F.FileName);
      Written.insert(F.FileName);
    }
    std::erase_if(Marked_, [&](const std::string& Name) { return Written.count(Name) != 0; });
  }
  Writer_->Write(Computed, Done);
}

}  // namespace tsindex
