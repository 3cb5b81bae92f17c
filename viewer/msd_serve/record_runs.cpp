/*
 * Turns chosen day files into runs of back-to-back records to send. RecordRuns sorts the files by
 * stream then day, opens them one at a time, and walks each with DayFileWalk, which jumps to a
 * searched start and steps by the record length, or falls back to RecordReader. Chosen filters by
 * quality, windows, patterns and, when a minimum length or longest-only is asked, by the segments
 * FindSegments gathers in a first pass over the stream's files. Next merges adjacent kept records
 * of one open file into a run and holds it pending until a record breaks it or the files end.
 */
#include "msd_serve/record_runs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/coverage.h"
#include "common/day_file_headers.h"
#include "common/day_file_search.h"
#include "common/sample_times.h"
#include "common/stream_codes.h"

namespace viewer {

// O_NONBLOCK keeps the open from waiting on a pipe. Something that is not a regular file is closed
// with errno set to EINVAL, leaving Fd_ unset, so callers' strerror says why.
OpenDayFile::OpenDayFile(const std::string& Path) : Path_(Path) {
  // Never waits on something that is no file (a pipe given a day file's
  // name); only regular files are read.
  const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat Info;
  if (Fd >= 0 && ::fstat(Fd, &Info) == 0 && S_ISREG(Info.st_mode)) {
    Fd_ = Fd;
    Size_ = Info.st_size;
  } else if (Fd >= 0) {
    ::close(Fd);
    errno = EINVAL;
  }
}

OpenDayFile::~OpenDayFile() {
  if (Fd_ >= 0) ::close(Fd_);
}

// Lets RecordReader, which takes a name, open the very file already open here, even if the path
// has since been replaced.
std::string OpenDayFile::OpenName() const { return "/proc/self/fd/" + std::to_string(Fd_); }

// "XX.STA.00.BHZ.D.2024.122" gives Stream "XX.STA.00.BHZ" and Day 2024-01-01 plus 121. DayDot of
// at least 8 keeps the ".D" test in range; the stream needs exactly three dots, so "XX.STA..BHZ"
// passes.
bool ParseDayFileName(const std::string& Name, std::string& Stream, int64_t& Day) {
  const std::size_t DayDot = Name.rfind('.');
  if (DayDot == std::string::npos || DayDot < 8 || Name.size() - DayDot != 4) return false;
  const std::size_t YearDot = DayDot - 5;
  if (Name[YearDot] != '.' || Name.compare(YearDot - 2, 2, ".D") != 0) return false;
  const auto Digits = [&](std::size_t From, std::size_t Count, int64_t& Value) {
    Value = 0;
    for (std::size_t I = From; I < From + Count; ++I) {
      if (Name[I] < '0' || Name[I] > '9') return false;
      Value = Value * 10 + (Name[I] - '0');
    }
    return true;
  };
  int64_t Year = 0, DayOfYear = 0;
  if (!Digits(YearDot + 1, 4, Year) || !Digits(DayDot + 1, 3, DayOfYear) || DayOfYear < 1 ||
      DayOfYear > 366)
    return false;
  Stream = Name.substr(0, YearDot - 2);
  if (std::count(Stream.begin(), Stream.end(), '.') != 3) return false;
  Day = DaysFromCivil(Year, 1, 1) + DayOfYear - 1;
  return true;
}

RecordRuns::RecordRuns(std::vector<DayFileChoice> Files, RecordFilter Filter, ProblemReport Report)
    : Files_(std::move(Files)), Filter_(Filter), Report_(std::move(Report)) {
  // Files of one stream end up adjacent, which OpenNext and FindSegments rely on; the stable sort
  // keeps the given order within a stream and day.
  std::stable_sort(Files_.begin(), Files_.end(),
                   [](const DayFileChoice& A, const DayFileChoice& B) {
                     if (A.Stream != B.Stream) return StreamOrder(A.Stream, B.Stream);
                     return A.Day < B.Day;
                   });
}

namespace {

// Bytes read at once while walking a day file's records.
constexpr int64_t kWalkBlock = 65536;

}  // namespace

// Windows must not be empty. The walk starts at the earliest window start and stops past the
// latest end.
DayFileWalk::DayFileWalk(const OpenDayFile& File, const DayFileChoice& Choice,
                         const ProblemReport& Report)
    : File_(File), Report_(Report) {
  Instant Start = Choice.Windows.front().Start;
  StopAt_ = Choice.Windows.front().End;
  for (const Interval& W : Choice.Windows) {
    Start = std::min(Start, W.Start);
    StopAt_ = std::max(StopAt_, W.End);
  }
  const WindowStart From = FindWindowStart(File.Fd(), File.Size(), Start);
  Next_ = From.Offset;
  // A searched start comes with a record length, so records are read by fixed steps; otherwise
  // RecordReader reads from the found offset.
  if (From.Searched) {
    Length_ = From.Length;
    Headers_ = std::make_unique<DayFileHeaders>(File.Fd(), File.Size(), kWalkBlock);
  } else {
    ReadOn();
  }
}

// Report and Path are copied into the callback so it never refers to this walk.
void DayFileWalk::ReadOn() {
  Headers_.reset();
  const std::string Path = File_.Path();
  const ProblemReport Report = Report_;
  Reader_ = std::make_unique<RecordReader>(
      File_.OpenName(),
      [Report, Path](const std::string&, const std::string& Reason) {
        if (Report) Report(Path, Reason);
      },
      Next_, File_.Size());
}

// False at the file's end or at the first record starting at or after StopAt_.
bool DayFileWalk::Next() {
  if (Headers_) {
    if (Next_ + Length_ > File_.Size()) return false;
    Current_ = Headers_->At(Next_, Length_);
    if (Current_) {
      Offset_ = Next_;
      Next_ += Length_;
      return Current_->starttime < StopAt_;
    }
    // Something that is no record of the file's length: the rest is read
    // as any file is, and what cannot be read is told.
    ReadOn();
  }
  if (!Reader_->Next()) return false;
  Current_ = &Reader_->Header();
  Offset_ = Reader_->Offset();
  return Current_->starttime < StopAt_;
}

// A filter quality of 0 takes any quality. Without segments every record passing the window and
// pattern tests is kept.
bool RecordRuns::Chosen(const MSRecord& R, const DayFileChoice& File) const {
  if (Filter_.Quality != 0 && R.dataquality != Filter_.Quality) return false;
  if (!std::any_of(File.Windows.begin(), File.Windows.end(),
                   [&](const Interval& W) { return HoldsSampleIn(R, W); }))
    return false;
  if (!AnyMatches(File.Patterns, StreamIdOf(R))) return false;
  if (!Segments_) return true;
  const Interval Span = SpanOf(R);
  return std::any_of(Segments_->begin(), Segments_->end(),
                     [&](const Interval& S) { return Reaches(Span, S); });
}

// Segments_ is reset first, so records are chosen here without the segment test. Files that cannot
// be opened are passed over silently. The merge tolerance is 5e5 / samprate: 5000 at 100 samples
// per second.
void RecordRuns::FindSegments(std::size_t First) {
  Segments_.reset();
  Coverage Covered;
  for (std::size_t I = First; I < Files_.size() && Files_[I].Stream == Files_[First].Stream; ++I) {
    const OpenDayFile File(Files_[I].Path);
    if (File.Fd() < 0) continue;
    DayFileWalk Walk(File, Files_[I], nullptr);
    while (Walk.Next()) {
      const MSRecord& R = Walk.Header();
      if (Chosen(R, Files_[I])) Covered.Add(SpanOf(R), static_cast<Instant>(5e5 / R.samprate));
    }
  }
  std::vector<Interval> Kept;
  for (const Interval& S : Covered.Segments())
    if (S.End - S.Start >= Filter_.MinimumLength) Kept.push_back(S);
  // Of equal longest segments, max_element keeps the first.
  if (Filter_.LongestOnly && !Kept.empty()) {
    const auto Longest = std::max_element(Kept.begin(), Kept.end(), [](Interval A, Interval B) {
      return A.End - A.Start < B.End - B.Start;
    });
    Kept = {*Longest};
  }
  Segments_ = std::move(Kept);
}

bool RecordRuns::OpenNext() {
  while (Next_ < Files_.size()) {
    const std::size_t I = Next_++;
    // The first file of each stream starts its segment pass.
    if (I == 0 || Files_[I].Stream != Files_[I - 1].Stream) {
      Segments_.reset();
      if (Filter_.MinimumLength > 0 || Filter_.LongestOnly) FindSegments(I);
    }
    auto File = std::make_shared<const OpenDayFile>(Files_[I].Path);
    if (File->Fd() < 0) {
      if (Report_)
        Report_(Files_[I].Path, std::string("cannot be opened: ") + std::strerror(errno));
      continue;
    }
    Walk_ = std::make_unique<DayFileWalk>(*File, Files_[I], Report_);
    // Runs hold File_, so a file stays open while its runs are in use.
    File_ = std::move(File);
    return true;
  }
  return false;
}

// Records at offsets 0 and 512 of 512 bytes each, then 2048: yields (0, 1024), then (2048, 512)
// once the files end. Runs never span files, since File_ must match.
bool RecordRuns::Next(RecordRun& Run) {
  while (true) {
    if (!Walk_ && !OpenNext()) {
      if (!Pending_) return false;
      Run = std::move(*Pending_);
      Pending_.reset();
      return true;
    }
    // OpenNext has already advanced Next_, so this is the file being walked.
    const DayFileChoice& Choice = Files_[Next_ - 1];
    while (Walk_->Next()) {
      const MSRecord& R = Walk_->Header();
      if (!Chosen(R, Choice)) continue;
      const int64_t Offset = Walk_->Offset();
      if (Pending_ && Pending_->File == File_ && Pending_->Offset + Pending_->Length == Offset) {
        Pending_->Length += R.reclen;
        continue;
      }
      const bool Ready = Pending_.has_value();
      if (Ready) Run = std::move(*Pending_);
      Pending_ = RecordRun{File_, Offset, R.reclen};
      if (Ready) return true;
    }
    Walk_.reset();
  }
}

}  // namespace viewer
