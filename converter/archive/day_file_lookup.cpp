#include "archive/day_file_lookup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace drumlin {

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
  if (Index == Loaded_) return true;
  Loaded_ = UINT64_MAX;
  std::size_t Done = 0;
  while (Done < kRecordLength) {
    const ssize_t Got = ::pread(Fd_, Record_ + Done, kRecordLength - Done,
                                static_cast<off_t>(Index * kRecordLength + Done));
    if (Got < 0 && errno == EINTR) continue;
    if (Got <= 0) return false;
    Done += static_cast<std::size_t>(Got);
  }
  if (!SameDayFile(Record_, Model.Bytes)) return false;
  Place_ = PlaceOf(ParseHeader(*reinterpret_cast<const uint8_t(*)[kRecordHeaderLength]>(Record_)),
                   Record_);
  Loaded_ = Index;
  return true;
}

bool DayFileLookup::Keeps(const RecordPlace& Record, uint8_t* Scratch) {
  if (Fd_ < 0 || Count_ == 0) return false;
  Record_ = Scratch;
  Loaded_ = UINT64_MAX;  // others may have used the scratch since
  if (LastStart_ < 0) {
    if (!Read(Count_ - 1, Record)) return false;
    LastStart_ = Place_.Start;
  }
  if (Record.Start > LastStart_) return false;  // after the file's end: the usual case
  // The first record at or after Record's start: where the last look ended,
  // as in a run over the same inputs, or else found by binary search.
  uint64_t At = Next_;
  if (!(At < Count_ && Read(At, Record) && Place_.Start >= Record.Start)) {
    uint64_t Low = 0, High = Count_ - 1;
    while (Low < High) {
      const uint64_t Middle = Low + (High - Low) / 2;
      if (!Read(Middle, Record)) return false;
      if (Place_.Start < Record.Start)
        Low = Middle + 1;
      else
        High = Middle;
    }
    At = Low;
    if (!Read(At, Record)) return false;
  }
  for (; At < Count_; ++At) {
    if (!Read(At, Record) || Place_.Start != Record.Start) break;
    if (KeepsEverySampleOf(Place_, Record)) {
      Next_ = At + 1;
      return true;
    }
  }
  Next_ = At;
  return false;
}

}  // namespace drumlin
