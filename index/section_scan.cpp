/*
 * Reads a file's miniSEED records from a given byte and groups those lying back to back with the
 * same stream, quality and sample rate into sections, each kept by Section as one IndexRow with
 * its byte extent, hourly time index and continuous spans. Section::Close hands each finished row
 * to FileRows with an MD5 state and the byte it starts hashing from, so no bytes are hashed during
 * the scan. HashRows then hashes the ranges of many files together, gives each row its hex MD5 and
 * builds the file's tail: the mark, the last row's MD5 state, where its next record is due and
 * whether its span may go on. A later ScanFile from the file's old end takes that tail up through
 * Section::Resume; when the offset or tail does not match, the whole file is scanned again from
 * byte 0.
 */
#include "index/section_scan.h"

#include <cmath>
#include <cstring>

#include "common/stream_codes.h"
#include "index/range_hashes.h"

namespace tsindex {

namespace {

constexpr int64_t kHour = 3600 * viewer::kMicrosPerSecond;
// Marks a tail of this layout, so that a tail written by another build is
// not misread: the section is then read whole again.
constexpr char kTailMark[] = "md5tail2";

// Floors toward earlier hours for negative instants: T = -1 gives -1 / kHour = 0, the remainder is
// nonzero and T < 0, so the hour is -1, not 0.
int64_t HourOf(Instant T) { return T / kHour - ((T % kHour != 0) && T < 0); }

// Count sample periods at Rate samples per second, in rounded microseconds: Count 0.5 at 40 Hz
// gives 12500.
Instant Periods(double Count, double Rate) {
  return static_cast<Instant>(std::llround(Count * 1e6 / Rate));
}

// A section being read: its row and what continues it.
class Section {
 public:
  // Start and End both begin at the first record's start and are widened by Add, and Bytes starts
  // at zero until Add counts each record. LastHour_ at INT64_MIN makes the first record a time
  // index entry.
  void Begin(const MSRecord& R, const std::string& FileName, int64_t Offset) {
    Row_ = IndexRow{};
    Row_.Network = R.network;
    Row_.Station = R.station;
    Row_.Location = R.location;
    Row_.Channel = R.channel;
    Row_.Quality = std::string(1, R.dataquality ? R.dataquality : 'D');
    Row_.SampleRate = R.samprate;
    Row_.FileName = FileName;
    Row_.ByteOffset = Offset;
    Row_.Start = R.starttime;
    Row_.End = R.starttime;
    MD5_Init(&Md5_);
    HashFrom_ = Offset;
    Open_ = true;
    Spanning_ = false;
    LastHour_ = INT64_MIN;
  }

  // Takes up the last row of a file and its tail; false when the tail is
  // not one this build wrote.
  bool Resume(const IndexRow& Last, const std::string& Tail) {
    // A tail is the mark, the raw MD5 state, NextStart_ and one flag byte; any other size or mark
    // means another layout.
    const std::size_t Mark = sizeof kTailMark - 1;
    if (Tail.size() != Mark + sizeof Md5_ + sizeof NextStart_ + 1 ||
        Tail.compare(0, Mark, kTailMark) != 0)
      return false;
    Row_ = Last;
    std::memcpy(&Md5_, Tail.data() + Mark, sizeof Md5_);
    std::memcpy(&NextStart_, Tail.data() + Mark + sizeof Md5_, sizeof NextStart_);
    // The kept MD5 state covers the row's bytes up to its end, so hashing resumes there.
    HashFrom_ = Last.ByteOffset + Last.Bytes;
    Spanning_ = Tail.back() == 1 && !Row_.TimeSpans.empty();
    // An appended record in the last entry's hour then adds no time index entry.
    LastHour_ = Row_.TimeIndex.empty() ? INT64_MIN : HourOf(Row_.TimeIndex.back().Start);
    Open_ = true;
    return true;
  }

  bool Open() const { return Open_; }

  // True when R, at Offset, continues the section.
  bool Continues(const MSRecord& R, int64_t Offset) const {
    // The record must begin exactly at the row's end byte, so any unreadable bytes between two
    // records split the section.
    return Open_ && Offset == Row_.ByteOffset + Row_.Bytes && Row_.Network == R.network &&
           Row_.Station == R.station && Row_.Location == R.location && Row_.Channel == R.channel &&
           Row_.Quality[0] == (R.dataquality ? R.dataquality : 'D') &&
           Row_.SampleRate == R.samprate;
  }

  void Add(const MSRecord& R, int64_t Offset) {
    Row_.Bytes += R.reclen;
    const int64_t Hour = HourOf(R.starttime);
    if (Row_.TimeIndex.empty() || Hour > LastHour_) {
      Row_.TimeIndex.push_back({R.starttime, Offset});
      LastHour_ = Hour;
    }
    // The last sample's time is start plus samplecnt - 1 periods: 2400 samples at 40 Hz end
    // 59975000 µs after the start.
    const bool HasSamples = R.samplecnt > 0 && R.samprate > 0;
    const Instant Last =
        HasSamples ? R.starttime + Periods(static_cast<double>(R.samplecnt - 1), R.samprate)
                   : R.starttime;
    Row_.Start = std::min(Row_.Start, R.starttime);
    Row_.End = std::max(Row_.End, Last);
    // A record without samples ends the span, so the next record with samples opens a new one.
    if (!HasSamples) {
      Spanning_ = false;
      return;
    }
    const Instant HalfPeriod = Periods(0.5, R.samprate);
    // A record due within half a period extends the span: at 40 Hz, a start within 12500 µs of
    // NextStart_.
    if (Spanning_ && std::llabs(R.starttime - NextStart_) <= HalfPeriod) {
      Row_.TimeSpans.back().End = std::max(Row_.TimeSpans.back().End, Last);
    } else {
      Row_.TimeSpans.push_back({R.starttime, Last});
      Spanning_ = true;
    }
    NextStart_ = Last + Periods(1, R.samprate);
  }

  // Puts the finished row into Rows, its MD5 to be taken.
  void Close(FileRows& Rows) {
    Rows.Hashing.push_back({Md5_, HashFrom_});
    // Overwritten at every close, so only the last row's state remains for the tail.
    Rows.TailAfterState.assign(reinterpret_cast<const char*>(&NextStart_), sizeof NextStart_);
    Rows.TailAfterState.push_back(Spanning_ ? 1 : 0);
    Rows.Rows.push_back(std::move(Row_));
    Open_ = false;
  }

 private:
  IndexRow Row_;
  MD5_CTX Md5_{};  // the MD5 state at HashFrom_
  int64_t HashFrom_ = 0;
  Instant NextStart_ = 0;  // where the next record is due
  int64_t LastHour_ = INT64_MIN;
  bool Spanning_ = false;  // the last span may go on
  bool Open_ = false;
};

}  // namespace

FileRows ScanFile(const std::string& ReadPath, const std::string& FileName, int64_t From,
                  const IndexRow* Continued, const std::string& Tail,
                  const viewer::ProblemReport& Report, int64_t Limit) {
  FileRows Result;
  Section Current;
  // When the continued row does not end at From or its tail is not this layout, the file is read
  // whole with no continuation.
  if (Continued &&
      (Continued->ByteOffset + Continued->Bytes != From || !Current.Resume(*Continued, Tail)))
    return ScanFile(ReadPath, FileName, 0, nullptr, {}, Report, Limit);
  viewer::RecordReader Reader(ReadPath, Report, From, Limit);
  while (Reader.Next()) {
    const MSRecord& R = Reader.Header();
    // After a successful Resume, the resumed row is put into Result whether or not the first
    // record extends it.
    if (!Current.Continues(R, Reader.Offset())) {
      if (Current.Open()) Current.Close(Result);
      Current.Begin(R, FileName, Reader.Offset());
    }
    Current.Add(R, Reader.Offset());
  }
  if (Current.Open()) Current.Close(Result);
  Result.End = Reader.End();
  Result.HadProblem = Reader.HadProblem();
  return Result;
}

void HashRows(std::vector<RowsToHash>& Files) {
  std::vector<HashRange> Ranges;
  for (RowsToHash& F : Files)
    for (std::size_t I = 0; I < F.Rows->Rows.size(); ++I) {
      const IndexRow& Row = F.Rows->Rows[I];
      Ranges.push_back(
          {F.Fd, F.Rows->Hashing[I].From, Row.ByteOffset + Row.Bytes, &F.Rows->Hashing[I].State});
    }
  HashRanges(Ranges);
  std::size_t Next = 0;
  for (RowsToHash& F : Files) {
    FileRows& Rows = *F.Rows;
    for (std::size_t I = 0; I < Rows.Rows.size(); ++I) {
      // Ranges were pushed in this same file and row order, so Next walks them in step.
      F.Failed = F.Failed || Ranges[Next++].Failed;
      Rows.Rows[I].Hash = Md5Hex(Rows.Hashing[I].State);
    }
    if (!Rows.Rows.empty()) {
      const MD5_CTX& Last = Rows.Hashing.back().State;
      // A file with no rows keeps the empty Tail ScanFile gave it.
      Rows.Tail.assign(kTailMark);
      Rows.Tail.append(reinterpret_cast<const char*>(&Last), sizeof Last);
      Rows.Tail += Rows.TailAfterState;
    }
    Rows.Hashing.clear();
    Rows.TailAfterState.clear();
  }
}

}  // namespace tsindex
