/*
 * Opens a day file and binary-searches its records of one length for the first that could hold a
 * sample of a window, reading only a few headers through DayFileHeaders. The path overload opens
 * and stats the file and passes the descriptor and size on. The descriptor overload does the
 * search, and returns an unsearched result, with the count of headers read, whenever the file does
 * not look like sorted records of one length.
 */
#include "common/day_file_search.h"

#include <fcntl.h>
#include <libmseed.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "common/day_file_headers.h"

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

// Only start time and rate are copied out, since the header that At returns is valid only until
// its next call.
std::optional<Header> HeaderAt(DayFileHeaders& File, int64_t Offset, int Length) {
  const MSRecord* R = File.At(Offset, Length);
  if (!R) return std::nullopt;
  return Header{R->starttime, R->samprate};
}

}  // namespace

WindowStart FindWindowStart(const std::string& Path, Instant Start) {
  const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat Info;
  if (Fd < 0) return {};
  WindowStart Result;
  if (::fstat(Fd, &Info) == 0 && S_ISREG(Info.st_mode))
    Result = FindWindowStart(Fd, Info.st_size, Start);
  ::close(Fd);
  return Result;
}

WindowStart FindWindowStart(int Fd, int64_t Size, Instant Start) {
  WindowStart Result;
  DayFileHeaders File(Fd, Size);
  const auto FromTheStart = [&] {
    Result.HeadersRead = File.HeadersRead;
    return Result;
  };
  const int Length = File.Size() > 0 ? File.FirstLength() : 0;
  // A length that does not divide the size means records of mixed lengths or a cut tail, so N
  // times Length could not be trusted as record N's offset.
  if (Length <= 0 || File.Size() % Length != 0) return FromTheStart();
  const int64_t Count = File.Size() / Length;
  const std::optional<Header> First = HeaderAt(File, 0, Length);
  const std::optional<Header> Last = HeaderAt(File, (Count - 1) * Length, Length);
  if (!First || !Last || First->Start > Last->Start || !(First->Rate > 0) || !(Last->Rate > 0))
    return FromTheStart();
  const double Rate = std::min(First->Rate, Last->Rate);
  // Reach is the longest time one record can span: at 512 bytes MostSamples is 1024, so at 100
  // samples per second Reach is 1024 * 1e6 / 100 = 10240000 microseconds; the lower of the two
  // rates gives the longer span.
  const auto Reach =
      static_cast<Instant>(std::ceil(static_cast<double>(MostSamples(Length)) * 1e6 / Rate));
  const Instant Target = Start - Reach;
  // Record Low starts before Target, record High at or after it.
  int64_t Low = 0, High = Count - 1;
  Instant LowStart = First->Start, HighStart = Last->Start;
  // When every record starts at or after Target the offset is 0; when every record starts before
  // it, High is Count and the offset is the file's size.
  if (First->Start >= Target) {
    High = 0;
  } else if (Last->Start < Target) {
    High = Count;
  } else {
    while (High - Low > 1) {
      const int64_t Middle = Low + (High - Low) / 2;
      const std::optional<Header> Probe = HeaderAt(File, Middle * Length, Length);
      // A probe outside [LowStart, HighStart] shows start times out of order, so the bisection's
      // answer could be wrong.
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
  Result.Length = Length;
  Result.HeadersRead = File.HeadersRead;
  return Result;
}

}  // namespace viewer
