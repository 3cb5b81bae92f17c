#include "common/record_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace viewer {

namespace {

// libmseed's messages go to standard output and error by default; here the
// first one since the last record is kept, to be named with its file and
// offset in one line of our own. libmseed tells a message on the thread
// that reads, so each thread keeps its own (files may be read on several).
thread_local std::string LibraryMessage;

void KeepLibraryMessage(char* Message) {
  if (!LibraryMessage.empty()) return;
  LibraryMessage = Message;
  while (!LibraryMessage.empty() && (LibraryMessage.back() == '\n' || LibraryMessage.back() == ' '))
    LibraryMessage.pop_back();
}

void IgnoreLibraryLog(char*) {}

void QuietLibrary() {
  static const bool Done = [] {
    ms_loginit(IgnoreLibraryLog, nullptr, KeepLibraryMessage, "");
    return true;
  }();
  (void)Done;
}

std::string At(int64_t Offset) { return "at byte " + std::to_string(Offset) + ": "; }

// Up to Count bytes of the file from Offset.
std::string BytesAt(const std::string& Path, int64_t Offset, std::size_t Count) {
  std::string Bytes(Count, '\0');
  const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return {};
  const ssize_t Got = ::pread(Fd, Bytes.data(), Count, Offset);
  ::close(Fd);
  Bytes.resize(Got > 0 ? static_cast<std::size_t>(Got) : 0);
  return Bytes;
}

// The 48 bytes of a fixed header or more.
constexpr std::size_t kHeaderBytes = 48;

// A SEED volume's control header: a sequence number, the kind of control
// header (volume, abbreviation, station, time span) and a blank or the
// continuation mark.
bool IsControlHeader(const std::string& Head) {
  if (Head.size() < 8) return false;
  for (std::size_t I = 0; I < 6; ++I)
    if (!(std::isdigit(static_cast<unsigned char>(Head[I])) || Head[I] == ' ')) return false;
  return std::strchr("VAST", Head[6]) != nullptr && Head[6] != '\0' &&
         (Head[7] == ' ' || Head[7] == '*');
}

bool IsDataHeader(const std::string& Head) {
  return Head.size() >= kHeaderBytes && MS_ISVALIDHEADER(Head.data());
}

bool IsNoise(const std::string& Head) {
  return Head.size() >= kHeaderBytes && MS_ISVALIDBLANK(Head.data());
}

std::string LibraryReason(const std::string& Otherwise) {
  return LibraryMessage.empty() ? Otherwise : LibraryMessage;
}

}  // namespace

RecordReader::RecordReader(std::string Path, ProblemReport Report, int64_t From, int64_t Limit)
    : Path_(std::move(Path)),
      Report_(std::move(Report)),
      From_(From),
      Limit_(Limit),
      Expected_(From) {
  QuietLibrary();
}

RecordReader::~RecordReader() { Finish(); }

void RecordReader::Finish() {
  if (File_) ms_readmsr_r(&File_, &Header_, nullptr, 0, nullptr, nullptr, 0, 0, 0);
  File_ = nullptr;
  msr_free(&Header_);
  msr_free(&Decoded_);
  Done_ = true;
}

void RecordReader::Tell(const std::string& Reason) {
  HadProblem_ = true;
  if (Report_) Report_(Path_, Reason);
}

void RecordReader::PassedOver(int64_t At, int64_t To, bool AtEnd) {
  const std::string Head = BytesAt(Path_, At, 512);
  if (IsNoise(Head) || IsControlHeader(Head)) return;
  const int64_t Count = To - At;
  if (IsDataHeader(Head)) {
    const int Length = ms_detect(Head.data(), static_cast<int>(Head.size()));
    if (AtEnd && (Length <= 0 || Length > Count))
      Tell(viewer::At(At) + "a record cut short: " + std::to_string(Count) +
           (Length > 0 ? " of " + std::to_string(Length) : std::string()) + " bytes");
    else
      Tell(viewer::At(At) + "record cannot be read: " + LibraryReason("libmseed rejects it"));
    return;
  }
  const std::string Bytes = std::to_string(Count) + (Count == 1 ? " byte" : " bytes");
  Tell(viewer::At(At) + (AtEnd ? Bytes + " at the end that are no whole record"
                               : "not a miniSEED record (" + Bytes + " passed over)"));
}

bool RecordReader::Next() {
  if (Done_) return false;
  if (!Opened_) {
    Opened_ = true;
    struct stat Info;
    if (::stat(Path_.c_str(), &Info) != 0) {
      Tell(std::string("cannot read: ") + std::strerror(errno));
      Finish();
      return false;
    }
    if (S_ISDIR(Info.st_mode)) {
      Tell("is a folder");
      Finish();
      return false;
    }
    const int Fd = ::open(Path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) {
      Tell(std::string("cannot read: ") + std::strerror(errno));
      Finish();
      return false;
    }
    ::close(Fd);
    if (S_ISREG(Info.st_mode)) {
      Size_ = Info.st_size;
      if (Size_ == 0) {
        Tell("empty file");
        Finish();
        return false;
      }
    }
  }
  if (Limit_ >= 0 && Expected_ >= Limit_) {
    Finish();
    return false;
  }
  // A negative position asks libmseed to start reading there.
  off_t Position = File_ == nullptr && From_ > 0 ? -From_ : 0;
  LibraryMessage.clear();
  const int Status = ms_readmsr_r(&File_, &Header_, Path_.c_str(), -1, &Position, nullptr, 1, 0, 0);
  // libmseed hands out a last record that the file holds only part of.
  const bool Whole = Status == MS_NOERROR && (Size_ < 0 || Position + Header_->reclen <= Size_);
  if (Whole && (Limit_ < 0 || Position < Limit_)) {
    if (Position > Expected_) PassedOver(Expected_, Position, false);
    Offset_ = Position;
    Expected_ = Position + Header_->reclen;
    ++Records_;
    return true;
  }
  if (Status == MS_NOERROR && !Whole) {
    if (Position > Expected_) PassedOver(Expected_, Position, false);
    Expected_ = Position;
  }
  if (Status == MS_NOERROR || Status == MS_ENDOFFILE || Status == MS_NOTSEED) {
    const bool WholeFile = From_ == 0 && Limit_ < 0;
    if (WholeFile && Records_ == 0 && !LooksLikeMiniseed(Path_)) {
      Tell("not miniSEED: no data record in it");
    } else {
      const int64_t Stop = Limit_ >= 0 ? Limit_ : Size_;
      if (Stop > Expected_) PassedOver(Expected_, Stop, true);
      if (WholeFile && Records_ == 0 && !HadProblem_) Tell("no data record in it");
    }
  } else {
    Tell(At(Expected_) + LibraryReason(ms_errorstr(Status)));
  }
  Finish();
  return false;
}

const MSRecord* RecordReader::Decode() {
  LibraryMessage.clear();
  const int Status = msr_unpack(Header_->record, Header_->reclen, &Decoded_, 1, 0);
  if (Status != MS_NOERROR || !Decoded_ || Decoded_->numsamples != Decoded_->samplecnt) {
    Tell(At(Offset_) + "samples cannot be decoded: " +
         LibraryReason(Status != MS_NOERROR ? ms_errorstr(Status)
                                            : "fewer samples than the header counts"));
    return nullptr;
  }
  return Decoded_;
}

bool LooksLikeMiniseed(const std::string& Path) {
  const std::string Head = BytesAt(Path, 0, kHeaderBytes);
  return IsDataHeader(Head) || IsNoise(Head) || IsControlHeader(Head);
}

}  // namespace viewer
