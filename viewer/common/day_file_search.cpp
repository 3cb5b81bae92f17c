#include "common/day_file_search.h"

#include <fcntl.h>
#include <libmseed.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace viewer {

namespace {

// The most samples a record can hold: its header counts them in 16 bits,
// and no encoding packs more than two samples into a byte (Steim-2 at its
// densest packs seven into four).
int64_t MostSamples(int Length) { return std::min<int64_t>(65535, 2 * int64_t{Length}); }

struct Header {
  Instant Start = 0;
  double Rate = 0;
};

class DayFile {
 public:
  explicit DayFile(const std::string& Path) : Fd_(::open(Path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat Info;
    if (Fd_ >= 0 && ::fstat(Fd_, &Info) == 0 && S_ISREG(Info.st_mode)) Size_ = Info.st_size;
  }
  ~DayFile() {
    if (Fd_ >= 0) ::close(Fd_);
  }
  DayFile(const DayFile&) = delete;
  DayFile& operator=(const DayFile&) = delete;

  int64_t Size() const { return Size_; }

  // The first record's length as libmseed detects it; 0 when there is no
  // data record at the file's start.
  int FirstLength() {
    std::vector<char> Head(static_cast<std::size_t>(std::min<int64_t>(Size_, 65536)));
    if (Head.size() < 48 || !Read(Head, 0) || !MS_ISVALIDHEADER(Head.data())) return 0;
    return std::max(0, ms_detect(Head.data(), static_cast<int>(Head.size())));
  }

  // The header of the record of Length bytes at byte Offset; nothing when
  // there is no whole data record of that length there.
  std::optional<Header> RecordAt(int64_t Offset, int Length) {
    ++HeadersRead;
    Buffer_.resize(static_cast<std::size_t>(Length));
    if (!Read(Buffer_, Offset) || !MS_ISVALIDHEADER(Buffer_.data()) ||
        ms_detect(Buffer_.data(), Length) != Length)
      return std::nullopt;
    MSRecord* Msr = nullptr;
    std::optional<Header> Result;
    if (msr_parse(Buffer_.data(), Length, &Msr, Length, 0, 0) == MS_NOERROR && Msr)
      Result = Header{Msr->starttime, Msr->samprate};
    msr_free(&Msr);
    return Result;
  }

  int HeadersRead = 0;

 private:
  bool Read(std::vector<char>& Into, int64_t Offset) {
    return ::pread(Fd_, Into.data(), Into.size(), Offset) == static_cast<ssize_t>(Into.size());
  }

  int Fd_;
  int64_t Size_ = -1;
  std::vector<char> Buffer_;
};

}  // namespace

WindowStart FindWindowStart(const std::string& Path, Instant Start) {
  WindowStart Result;
  DayFile File(Path);
  const auto FromTheStart = [&] {
    Result.HeadersRead = File.HeadersRead;
    return Result;
  };
  const int Length = File.Size() > 0 ? File.FirstLength() : 0;
  if (Length <= 0 || File.Size() % Length != 0) return FromTheStart();
  const int64_t Count = File.Size() / Length;
  const std::optional<Header> First = File.RecordAt(0, Length);
  const std::optional<Header> Last = File.RecordAt((Count - 1) * Length, Length);
  if (!First || !Last || First->Start > Last->Start || !(First->Rate > 0) || !(Last->Rate > 0))
    return FromTheStart();
  const double Rate = std::min(First->Rate, Last->Rate);
  const auto Reach =
      static_cast<Instant>(std::ceil(static_cast<double>(MostSamples(Length)) * 1e6 / Rate));
  const Instant Target = Start - Reach;
  // Record Low starts before Target, record High at or after it.
  int64_t Low = 0, High = Count - 1;
  Instant LowStart = First->Start, HighStart = Last->Start;
  if (First->Start >= Target) {
    High = 0;
  } else if (Last->Start < Target) {
    High = Count;
  } else {
    while (High - Low > 1) {
      const int64_t Middle = Low + (High - Low) / 2;
      const std::optional<Header> Probe = File.RecordAt(Middle * Length, Length);
      if (!Probe || Probe->Start < LowStart || Probe->Start > HighStart) return FromTheStart();
      if (Probe->Start < Target) {
        Low = Middle;
        LowStart = Probe->Start;
      } else {
        High = Middle;
        HighStart = Probe->Start;
      }
    }
  }
  Result.Offset = High * Length;
  Result.Searched = true;
  Result.HeadersRead = File.HeadersRead;
  return Result;
}

}  // namespace viewer
