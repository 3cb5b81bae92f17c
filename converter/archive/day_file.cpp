#include "archive/day_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <utility>
#include <vector>

#include "archive/day_file_lock.h"
#include "archive/hidden_file.h"
#include "records/stream_error.h"

namespace drumlin {

namespace {

// Copies Length bytes of the file From at FromOffset to the file To at
// ToOffset, within the system where it can (the file system may share the
// blocks instead of copying them). Raises StreamWriteError naming Path.
void CopyRange(int From, uint64_t FromOffset, int To, uint64_t ToOffset, uint64_t Length,
               const std::string& Path) {
  auto In = static_cast<off64_t>(FromOffset);
  auto Out = static_cast<off64_t>(ToOffset);
  while (Length > 0) {
    const ssize_t Done = ::copy_file_range(From, &In, To, &Out, Length, 0);
    if (Done < 0 && errno == EINTR) continue;
    if (Done > 0) {
      Length -= static_cast<uint64_t>(Done);
      continue;
    }
    if (Done == 0) throw StreamWriteError(Path, EIO);  // the source ended early
    if (errno != EXDEV && errno != EINVAL && errno != EOPNOTSUPP && errno != ENOSYS)
      throw StreamWriteError(Path, errno);
    // No copy within the system here: through a buffer.
    uint8_t Buffer[64 * 1024];
    while (Length > 0) {
      const ssize_t Got = ::pread(From, Buffer, std::min<uint64_t>(Length, sizeof Buffer), In);
      if (Got < 0 && errno == EINTR) continue;
      if (Got <= 0) throw StreamWriteError(Path, Got < 0 ? errno : EIO);
      for (ssize_t Put = 0; Put < Got;) {
        const ssize_t Wrote = ::pwrite(To, Buffer + Put, static_cast<std::size_t>(Got - Put), Out);
        if (Wrote < 0 && errno == EINTR) continue;
        if (Wrote <= 0) throw StreamWriteError(Path, Wrote < 0 ? errno : ENOSPC);
        Put += Wrote;
        Out += Wrote;
      }
      In += Got;
      Length -= static_cast<uint64_t>(Got);
    }
  }
}

// Writes Size bytes at Offset of the file Fd. Raises StreamWriteError
// naming Path.
void WriteAt(int Fd, uint64_t Offset, const uint8_t* Bytes, uint64_t Size,
             const std::string& Path) {
  for (uint64_t Done = 0; Done < Size;) {
    const ssize_t Wrote =
        ::pwrite(Fd, Bytes + Done, Size - Done, static_cast<off_t>(Offset + Done));
    if (Wrote < 0 && errno == EINTR) continue;
    if (Wrote <= 0) throw StreamWriteError(Path, Wrote < 0 ? errno : ENOSPC);
    Done += static_cast<uint64_t>(Wrote);
  }
}

// Records written at an offset of a file, gathered into large writes.
class RecordsAt : public RecordWriter {
 public:
  RecordsAt(int Fd, uint64_t Offset, const std::string& Path)
      : Fd_(Fd),
        Offset_(Offset),
        Path_(Path),
        Held_(std::make_unique_for_overwrite<uint8_t[]>(kHeld * kRecordLength)) {}

  void Put(const uint8_t* Record) override {
    std::copy_n(Record, kRecordLength, Held_.get() + Count_ * kRecordLength);
    if (++Count_ == kHeld) Flush();
  }

  // Writes what is held; the offset after the last record written.
  uint64_t Flush() {
    for (std::size_t Done = 0, Size = Count_ * kRecordLength; Done < Size;) {
      const ssize_t Wrote =
          ::pwrite(Fd_, Held_.get() + Done, Size - Done, static_cast<off_t>(Offset_ + Done));
      if (Wrote < 0 && errno == EINTR) continue;
      if (Wrote <= 0) throw StreamWriteError(Path_, Wrote < 0 ? errno : ENOSPC);
      Done += static_cast<std::size_t>(Wrote);
    }
    Offset_ += Count_ * kRecordLength;
    Count_ = 0;
    return Offset_;
  }

 private:
  static constexpr std::size_t kHeld = 64;
  int Fd_;
  uint64_t Offset_;
  const std::string& Path_;
  std::unique_ptr<uint8_t[]> Held_;
  std::size_t Count_ = 0;
};

// The header of the first staged record: the model of the day file's
// records.
void ReadModel(const StagedRecords& Staged, uint8_t (&Model)[kRecordHeaderLength],
               const std::string& Path) {
  if (Staged.InMemory()) {
    std::copy_n(Staged.Held(), sizeof Model, Model);
    return;
  }
  for (std::size_t Done = 0; Done < sizeof Model;) {
    const ssize_t Got =
        ::pread(Staged.Fd(), Model + Done, sizeof Model - Done, static_cast<off_t>(Done));
    if (Got < 0 && errno == EINTR) continue;
    if (Got <= 0) throw StreamWriteError(Path, Got < 0 ? errno : EIO);
    Done += static_cast<std::size_t>(Got);
  }
}

// Whether records of the day before reach the first of the staged records
// (which then may hold its samples).
bool ReachedBefore(const StagedRecords& Staged, DayContext* Beside) {
  if (!Beside || !NearDayStart(Staged.First())) return false;
  std::vector<HeldRecord> Before;
  Beside->RecordsBefore(Before);
  for (const HeldRecord& B : Before)
    if (B.Place.End - B.Place.HalfSample > Staged.FirstStart()) return true;
  return false;
}

// A new day file where none was: the staged records themselves where they
// lie in order, otherwise a new file with them in order. False when a file
// took the name meanwhile.
bool Create(int FolderFd, const std::string& Name, const std::string& Path, StagedRecords& Staged,
            DayFileChange& Change, DayContext* Beside) {
  const auto Fail = [&] {
    if (errno == EEXIST) return false;
    throw StreamWriteError(Path, errno);
  };
  if (Staged.InDayFileOrder() && !ReachedBefore(Staged, Beside)) {
    if (!Staged.BecomeDayFile()) return Fail();
    Change.Added = Staged.Count();
  } else {
    HiddenFile File(FolderFd, Name, Path);
    StagedOrder New(Staged);
    ExistingRecords None(-1, Path, 0, nullptr);
    RecordsAt Out(File.Fd(), 0, Path);
    MergeRecords(None, 0, New, Out, Change, Beside);
    Out.Flush();
    if (!File.LinkAsDayFile()) {
      Change = DayFileChange();
      return Fail();
    }
  }
  Change.How = DayFileChange::Kind::Created;
  return true;
}

}  // namespace

std::string EarlierTemporaryName(const std::string& Name) { return "." + Name + ".new"; }

DayFileCommit::DayFileCommit(int FolderFd, const std::string& Name, const std::string& Path,
                             StagedRecords& Staged, ArchiveIndex* Index, std::string DayFile,
                             std::unique_ptr<DayContext> Beside)
    : FolderFd_(FolderFd),
      Name_(Name),
      Path_(Path),
      Staged_(Staged),
      Lock_(Path),
      Index_(Index),
      DayFile_(std::move(DayFile)),
      Beside_(std::move(Beside)) {}

DayFileCommit::~DayFileCommit() = default;

void DayFileCommit::Start() {
  const bool Looking = Staged_.Count() == 0;
  if (Looking && !Model_) return;
  while (!Lock_.Take(FolderFd_, Name_)) {
    if (Looking) return;  // no day file to look at
    if (!Create(FolderFd_, Name_, Path_, Staged_, Change_, Beside_.get())) continue;
    // The new day file is told under its lock, taken now that it has its
    // name: another process may have appended to it since.
    if (Index_ && Lock_.Take(FolderFd_, Name_)) TellIndex(Lock_.Fd(), 0);
    return;
  }

  // A file that does not end at a whole record was cut short while records
  // were appended (a process killed in the middle of a write): the part of
  // a record at its end goes; the run that is repeated writes it whole.
  const auto Size = static_cast<uint64_t>(Lock_.Info().st_size);
  const uint64_t Whole = Size - Size % kRecordLength;
  if (Whole != Size && ::ftruncate(Lock_.Fd(), static_cast<off_t>(Whole)) != 0)
    throw StreamWriteError(Path_, errno);
  uint8_t Model[kRecordHeaderLength];
  if (Looking)
    SerializeHeader(*Model_, Model);
  else
    ReadModel(Staged_, Model, Path_);
  ExistingRecords Old(Lock_.Fd(), Path_, Whole / kRecordLength, Model);
  const uint64_t From =
      FirstToGoThrough(Old, Looking ? INT64_MAX : Staged_.FirstStart(), Beside_.get());
  if (Looking && From == Old.Count()) return;

  if (!Looking && From == Old.Count() &&
      (From == 0 || Old.HeaderPlace(From - 1).Start < Staged_.FirstStart())) {
    // Everything follows the file's last record: appended, and cut back
    // where the append fails.
    Change_.How = DayFileChange::Kind::Appended;
    try {
      if (Staged_.InDayFileOrder() && Staged_.InMemory()) {
        WriteAt(Lock_.Fd(), Whole, Staged_.Held(), Staged_.Count() * kRecordLength, Path_);
        Change_.Added = Staged_.Count();
      } else if (Staged_.InDayFileOrder()) {
        CopyRange(Staged_.Fd(), 0, Lock_.Fd(), Whole, Staged_.Count() * kRecordLength, Path_);
        Change_.Added = Staged_.Count();
      } else {
        StagedOrder New(Staged_);
        RecordsAt Out(Lock_.Fd(), Whole, Path_);
        MergeRecords(Old, From, New, Out, Change_, Beside_.get());
        Out.Flush();
      }
    } catch (const StreamError&) {
      (void)!::ftruncate(Lock_.Fd(), static_cast<off_t>(Whole));
      throw;
    }
    TellIndex(Lock_.Fd(), Whole);
    return;
  }

  // Otherwise the file is written anew beside it: the merge, and once it
  // changes the file, the records before the first one it went through and
  // after the last one, as they are.
  auto New = std::make_unique<HiddenFile>(FolderFd_, Name_, Path_);
  StagedOrder Records(Staged_);
  RecordsAt Out(New->Fd(), From * kRecordLength, Path_);
  const uint64_t Rest = MergeRecords(Old, From, Records, Out, Change_, Beside_.get());
  const uint64_t End = Out.Flush();
  if (Change_.Added == 0 && Change_.Replaced == 0) return;  // the file keeps every record already
  CopyRange(Lock_.Fd(), 0, New->Fd(), 0, From * kRecordLength, Path_);
  CopyRange(Lock_.Fd(), Rest * kRecordLength, New->Fd(), End, (Old.Count() - Rest) * kRecordLength,
            Path_);
  // The new file takes the old one's owner, group and mode; its data start
  // on their way to the disk while other day files are done.
  const struct stat& Info = Lock_.Info();
  if (::fchown(New->Fd(), Info.st_uid, Info.st_gid) != 0 ||
      ::fchmod(New->Fd(), Info.st_mode & 07777) != 0)
    throw StreamWriteError(Path_, errno);
  ::sync_file_range(New->Fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
  Replacement_ = std::move(New);
  SizeBefore_ = Size;
}

void DayFileCommit::Finish() {
  if (!Replacement_) return;
  // On the disk before the name moves, so that a crash cannot leave the
  // name without data.
  if (::fdatasync(Replacement_->Fd()) != 0) throw StreamWriteError(Path_, errno);
  Replacement_->ReplaceDayFile();
  Change_.How = DayFileChange::Kind::Merged;
  // The new file stays locked while its descriptor is open.
  TellIndex(Replacement_->Fd(), SizeBefore_);
  Replacement_.reset();
}

void DayFileCommit::TellIndex(int Fd, uint64_t SizeBefore) {
  if (Index_ && Change_.How != DayFileChange::Kind::Unchanged)
    Index_->Changed(DayFile_, Fd, Change_, SizeBefore);
}

}  // namespace drumlin
