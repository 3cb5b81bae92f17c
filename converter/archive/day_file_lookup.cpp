#include "archive/day_file_lookup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "archive/record_cover.h"

namespace drumlin {

namespace {

// The look under way, shared by the lookups of every day file (a day
// file's lookup keeps only what outlasts one look): the record read, into
// the caller's scratch, and its place; and which samples of the record
// looked for the records read hold.
struct {
  uint8_t* Record = nullptr;
  uint64_t Loaded = UINT64_MAX;  // the index of the record read
  RecordPlace Place;
} thread_local Look;
thread_local SampleCover Cover;

}  // namespace

DayFileLookup::DayFileLookup(int FolderFd, const std::string& Name, std::string& Problem) {
  Fd_ = ::openat(FolderFd, Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (Fd_ < 0) {
    if (errno == ELOOP) Problem = "its day file " + Name + " is a symbolic link";
    return;
  }
  struct stat Info {};
  if (::fstat(Fd_, &Info) != 0 || !S_ISREG(Info.st_mode)) {
    if (!S_ISREG(Info.st_mode)) Problem = "its day file " + Name + " is no regular file";
    ::close(Fd_);
    Fd_ = -1;
    return;
  }
  Count_ = static_cast<uint64_t>(Info.st_size) / kRecordLength;
}

DayFileLookup::~DayFileLookup() {
  if (Fd_ >= 0) ::close(Fd_);
}

bool DayFileLookup::Read(uint64_t Index, const RecordPlace& Model) {
  if (Index == Look.Loaded) return true;
  Look.Loaded = UINT64_MAX;
  std::size_t Done = 0;
  while (Done < kRecordLength) {
    const ssize_t Got = ::pread(Fd_, Look.Record + Done, kRecordLength - Done,
                                static_cast<off_t>(Index * kRecordLength + Done));
    if (Got < 0 && errno == EINTR) continue;
    if (Got <= 0) return false;
    Done += static_cast<std::size_t>(Got);
  }
  if (!SameDayFile(Look.Record, Model.Bytes)) return false;
  Look.Place =
      PlaceOf(ParseHeader(*reinterpret_cast<const uint8_t(*)[kRecordHeaderLength]>(Look.Record)),
              Look.Record);
  Look.Loaded = Index;
  return true;
}

bool DayFileLookup::Keeps(const RecordPlace& Record, uint8_t* Scratch, DayContext& Beside) {
  Look.Record = Scratch;
  Look.Loaded = UINT64_MAX;  // others may have used the scratch since
  if (Fd_ < 0 || Count_ == 0) {
    Cover.Begin(Record);
    return HeldBeside(Record, true, Beside);
  }
  if (LastStart_ < 0) {
    if (!Read(Count_ - 1, Record)) return false;
    LastStart_ = Look.Place.Start;
    LastReach_ = Look.Place.End - Look.Place.HalfSample;
  }
  if (Record.Start > LastStart_) {
    // After the file's last start, the usual case: only the last record
    // can hold its first sample, where it runs on past that start.
    if (Record.Start >= LastReach_) return false;
    return HeldAround(Record, Count_, Beside);
  }
  // The first record at or after Record's start: where the last look ended,
  // as in a run over the same inputs, or else found by binary search.
  uint64_t At = Next_;
  if (!(At < Count_ && Read(At, Record) && Look.Place.Start >= Record.Start)) {
    uint64_t Low = 0, High = Count_ - 1;
    while (Low < High) {
      const uint64_t Middle = Low + (High - Low) / 2;
      if (!Read(Middle, Record)) return false;
      if (Look.Place.Start < Record.Start)
        Low = Middle + 1;
      else
        High = Middle;
    }
    At = Low;
  }
  // The very same record, as in a run over the same inputs.
  for (uint64_t I = At; I < Count_; ++I) {
    if (!Read(I, Record) || Look.Place.Start != Record.Start) break;
    if (std::memcmp(Look.Record, Record.Bytes, kRecordLength) == 0) {
      Next_ = I + 1;
      return true;
    }
  }
  Next_ = At;
  return HeldAround(Record, At, Beside);
}

bool DayFileLookup::HeldAround(const RecordPlace& Record, uint64_t At, DayContext& Beside) {
  Cover.Begin(Record);
  // Records before that run on past its start, nearest first.
  for (uint64_t I = At; I > 0; --I) {
    if (!Read(I - 1, Record) || Look.Place.End - Look.Place.HalfSample <= Record.Start) break;
    if (Cover.Take(Look.Place)) return true;
  }
  // Records from its start on that start before its last sample.
  for (uint64_t I = At; I < Count_; ++I) {
    if (!Read(I, Record) || Look.Place.Start >= Record.End - Record.HalfSample) break;
    if (Cover.Take(Look.Place)) return true;
  }
  return HeldBeside(Record, At == 0, Beside);
}

bool DayFileLookup::HeldBeside(const RecordPlace& Record, bool First, DayContext& Beside) {
  // The day before's records reach only the first records of the day.
  if (First && NearDayStart(Record)) {
    if (!Before_) {
      Before_ = std::make_unique<DayBefore>();
      Beside.RecordsBefore(Before_->Records);
      for (const HeldRecord& B : Before_->Records)
        Before_->Reach = std::max(Before_->Reach, B.Place.End);
    }
    if (Record.Start < Before_->Reach)
      for (const HeldRecord& B : Before_->Records)
        if (Cover.Take(B.Place)) return true;
  }
  // The next day's records, for the rest of a record whose first samples
  // are held.
  if (Record.End > kTicksPerDay && Cover.HoldsAny()) {
    std::vector<HeldRecord> After;
    Beside.RecordsAfter(Record.End - Record.HalfSample, After);
    for (const HeldRecord& A : After)
      if (Cover.Take(A.Place)) return true;
  }
  return false;
}

}  // namespace drumlin
