#include "index/section_scan.h"

// OpenSSL's MD5 (its assembly, twice as fast as the alternatives here)
// through its plain calls, whose state can be kept and continued.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <cmath>
#include <cstring>

#include "common/stream_codes.h"

namespace tsindex {

namespace {

constexpr int64_t kHour = 3600 * viewer::kMicrosPerSecond;
// Marks a tail of this layout, so that a tail written by another build is
// not misread: the section is then read whole again.
constexpr char kTailMark[] = "md5tail2";

int64_t HourOf(Instant T) { return T / kHour - ((T % kHour != 0) && T < 0); }

Instant Periods(double Count, double Rate) {
  return static_cast<Instant>(std::llround(Count * 1e6 / Rate));
}

std::string Hex(const uint8_t* Bytes, std::size_t Count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string Text;
  for (std::size_t I = 0; I < Count; ++I) {
    Text += kDigits[Bytes[I] >> 4];
    Text += kDigits[Bytes[I] & 15];
  }
  return Text;
}

// A section being read: its row and what continues it.
class Section {
 public:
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
    Open_ = true;
    Spanning_ = false;
    LastHour_ = INT64_MIN;
  }

  // Takes up the last row of a file and its tail; false when the tail is
  // not one this build wrote.
  bool Resume(const IndexRow& Last, const std::string& Tail) {
    const std::size_t Mark = sizeof kTailMark - 1;
    if (Tail.size() != Mark + sizeof Md5_ + sizeof NextStart_ + 1 ||
        Tail.compare(0, Mark, kTailMark) != 0)
      return false;
    Row_ = Last;
    std::memcpy(&Md5_, Tail.data() + Mark, sizeof Md5_);
    std::memcpy(&NextStart_, Tail.data() + Mark + sizeof Md5_, sizeof NextStart_);
    Spanning_ = Tail.back() == 1 && !Row_.TimeSpans.empty();
    LastHour_ = Row_.TimeIndex.empty() ? INT64_MIN : HourOf(Row_.TimeIndex.back().Start);
    Open_ = true;
    return true;
  }

  bool Open() const { return Open_; }

  // True when R, at Offset, continues the section.
  bool Continues(const MSRecord& R, int64_t Offset) const {
    return Open_ && Offset == Row_.ByteOffset + Row_.Bytes && Row_.Network == R.network &&
           Row_.Station == R.station && Row_.Location == R.location && Row_.Channel == R.channel &&
           Row_.Quality[0] == (R.dataquality ? R.dataquality : 'D') &&
           Row_.SampleRate == R.samprate;
  }

  void Add(const MSRecord& R, int64_t Offset) {
    MD5_Update(&Md5_, R.record, static_cast<std::size_t>(R.reclen));
    Row_.Bytes += R.reclen;
    const int64_t Hour = HourOf(R.starttime);
    if (Row_.TimeIndex.empty() || Hour > LastHour_) {
      Row_.TimeIndex.push_back({R.starttime, Offset});
      LastHour_ = Hour;
    }
    const bool HasSamples = R.samplecnt > 0 && R.samprate > 0;
    const Instant Last =
        HasSamples ? R.starttime + Periods(static_cast<double>(R.samplecnt - 1), R.samprate)
                   : R.starttime;
    Row_.Start = std::min(Row_.Start, R.starttime);
    Row_.End = std::max(Row_.End, Last);
    if (!HasSamples) {
      Spanning_ = false;
      return;
    }
    const Instant HalfPeriod = Periods(0.5, R.samprate);
    if (Spanning_ && std::llabs(R.starttime - NextStart_) <= HalfPeriod) {
      Row_.TimeSpans.back().End = std::max(Row_.TimeSpans.back().End, Last);
    } else {
      Row_.TimeSpans.push_back({R.starttime, Last});
      Spanning_ = true;
    }
    NextStart_ = Last + Periods(1, R.samprate);
  }

  // The finished row; Tail gets what continues it.
  IndexRow Close(std::string& Tail) {
    Tail.assign(kTailMark);
    Tail.append(reinterpret_cast<const char*>(&Md5_), sizeof Md5_);
    Tail.append(reinterpret_cast<const char*>(&NextStart_), sizeof NextStart_);
    Tail.push_back(Spanning_ ? 1 : 0);
    MD5_CTX Copy = Md5_;
    uint8_t Digest[MD5_DIGEST_LENGTH];
    MD5_Final(Digest, &Copy);
    Row_.Hash = Hex(Digest, sizeof Digest);
    Open_ = false;
    return std::move(Row_);
  }

 private:
  IndexRow Row_;
  MD5_CTX Md5_{};
  Instant NextStart_ = 0;  // where the next record is due
  int64_t LastHour_ = INT64_MIN;
  bool Spanning_ = false;  // the last span may go on
  bool Open_ = false;
};

}  // namespace

FileRows ScanFile(const std::string& ReadPath, const std::string& FileName, int64_t From,
                  const IndexRow* Continued, const std::string& Tail,
                  const viewer::ProblemReport& Report) {
  FileRows Result;
  Section Current;
  if (Continued &&
      (Continued->ByteOffset + Continued->Bytes != From || !Current.Resume(*Continued, Tail)))
    return ScanFile(ReadPath, FileName, 0, nullptr, {}, Report);
  viewer::RecordReader Reader(ReadPath, Report, From);
  std::string Ignored;
  while (Reader.Next()) {
    const MSRecord& R = Reader.Header();
    if (!Current.Continues(R, Reader.Offset())) {
      if (Current.Open()) Result.Rows.push_back(Current.Close(Ignored));
      Current.Begin(R, FileName, Reader.Offset());
    }
    Current.Add(R, Reader.Offset());
  }
  if (Current.Open()) Result.Rows.push_back(Current.Close(Result.Tail));
  Result.End = Reader.End();
  Result.HadProblem = Reader.HadProblem();
  return Result;
}

}  // namespace tsindex
