// The data records of one miniSEED file, one after the other, as libmseed
// finds them: any record length and any encoding it decodes; the control
// headers of a full SEED volume and noise records passed over as libmseed
// passes them over. Everything else that is no readable record (bytes that
// are no record, a record libmseed rejects, a last record cut short, a file
// that cannot be opened) is told to the problem report, one line each with
// the byte offset and the reason, and reading goes on with the next record
// libmseed finds, so that what can be read is still used.
#pragma once

#include <libmseed.h>

#include <cstdint>
#include <functional>
#include <string>

namespace viewer {

// Called for every part of a file that cannot be read, with the reason
// ("at byte 4096: a record cut short: 2206 of 4096 bytes").
using ProblemReport = std::function<void(const std::string& Path, const std::string& Reason)>;

class RecordReader {
 public:
  // Reads Path from byte From (where a record starts) up to byte Limit (a
  // negative Limit: the file's end). A second pass limited to where a first
  // one stopped sees no record that the first did not see, even of a file
  // that grows in between.
  RecordReader(std::string Path, ProblemReport Report, int64_t From = 0, int64_t Limit = -1);
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // Moves to the next data record, its header without its samples; false
  // after the last.
  bool Next();
  const MSRecord& Header() const { return *Header_; }
  // The byte offset of the current record in the file.
  int64_t Offset() const { return Offset_; }
  // The current record with its samples, or nullptr when libmseed cannot
  // decode them (told to the problem report).
  const MSRecord* Decode();

  // The byte after the last record read so far.
  int64_t End() const { return Expected_; }
  // True when something in the file could not be read.
  bool HadProblem() const { return HadProblem_; }

 private:
  void Tell(const std::string& Reason);
  void Finish();
  // Bytes from At to To that libmseed passed over: quietly when they are
  // a noise record or a volume's control headers, told otherwise.
  void PassedOver(int64_t At, int64_t To, bool AtEnd);

  std::string Path_;
  ProblemReport Report_;
  int64_t From_, Limit_;
  int64_t Size_ = -1;
  MSFileParam* File_ = nullptr;
  MSRecord* Header_ = nullptr;
  MSRecord* Decoded_ = nullptr;
  int64_t Offset_ = 0;
  int64_t Expected_ = 0;  // where the next record should start
  int64_t Records_ = 0;
  bool Opened_ = false;
  bool Done_ = false;
  bool HadProblem_ = false;
};

// True when the file's first bytes are a miniSEED data record header, a
// noise record or a SEED volume's control header: how a folder's miniSEED
// files are told from its other files.
bool LooksLikeMiniseed(const std::string& Path);

}  // namespace viewer
