// The records of a dataselect answer as runs of bytes of the archive's day
// files: every record of the chosen streams that holds a sample in a
// window asked for them, whole and unchanged, each once, stream after
// stream (in the order of network, station, location and channel) and
// each stream's day files in time order, each day file's records in its
// own order (sorted in an archive DRUMLIN writes), as msd_cut chooses
// them. Records that lie back to back form one run, sent in one piece.
//
// Each day file is opened once and every run of it refers to that open
// file: a day file replaced by a merge while it is served goes on being
// read as the version that was opened, and one that grows is read only up
// to the size it had when it was opened, so an answer holds whole records
// of one version of each day file. Day files are opened one after the
// other as the answer needs them; memory does not grow with the answer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/day_file_headers.h"
#include "common/instant.h"
#include "common/record_reader.h"
#include "common/stream_pattern.h"

namespace viewer {

// A day file open for reading; closed when the last run of it is gone.
class OpenDayFile {
 public:
  // Opens Path; Fd() is negative when it cannot be opened.
  explicit OpenDayFile(const std::string& Path);
  ~OpenDayFile();
  OpenDayFile(const OpenDayFile&) = delete;
  OpenDayFile& operator=(const OpenDayFile&) = delete;

  int Fd() const { return Fd_; }
  // The size when opened: nothing beyond it is read.
  int64_t Size() const { return Size_; }
  const std::string& Path() const { return Path_; }
  // A name under which the open file itself can be opened again, whatever
  // has become of its path since.
  std::string OpenName() const;

 private:
  int Fd_ = -1;
  int64_t Size_ = 0;
  std::string Path_;
};

// Bytes [Offset, Offset + Length) of a day file: whole records.
struct RecordRun {
  std::shared_ptr<const OpenDayFile> File;
  int64_t Offset = 0;
  int64_t Length = 0;
};

// A day file of the archive and what is asked of it.
struct DayFileChoice {
  std::string Path;
  std::string Stream;  // NET.STA.LOC.CHA, from its name
  int64_t Day = 0;     // since 1970, from its name
  std::vector<StreamPattern> Patterns;
  std::vector<Interval> Windows;
};

// Which records of the chosen ones are sent.
struct RecordFilter {
  char Quality = 0;           // only records of this quality code; 0: any
  Instant MinimumLength = 0;  // only records of segments at least this long
  bool LongestOnly = false;   // only records of each stream's longest segment
};

// The records of a day file that can reach into the windows asked of it,
// one after the other up to the first that starts at or after the last
// window's end: from the first record the binary search finds, by
// position in a sorted day file of records of one length, else by the
// record reader, also from where something in such a file is no record.
class DayFileWalk {
 public:
  DayFileWalk(const OpenDayFile& File, const DayFileChoice& Choice, const ProblemReport& Report);
  bool Next();
  const MSRecord& Header() const { return *Current_; }
  int64_t Offset() const { return Offset_; }

 private:
  void ReadOn();

  const OpenDayFile& File_;
  ProblemReport Report_;
  Instant StopAt_ = 0;
  int Length_ = 0;
  int64_t Next_ = 0, Offset_ = 0;
  std::unique_ptr<DayFileHeaders> Headers_;
  std::unique_ptr<RecordReader> Reader_;
  const MSRecord* Current_ = nullptr;
};

class RecordRuns {
 public:
  // Files in any order; they are taken stream by stream, in time order.
  // Report is told of every part of a day file that cannot be read.
  RecordRuns(std::vector<DayFileChoice> Files, RecordFilter Filter, ProblemReport Report);

  // The next run of records; false after the last.
  bool Next(RecordRun& Run);

 private:
  // Opens the next day file and starts reading it; false after the last.
  bool OpenNext();
  bool Chosen(const MSRecord& R, const DayFileChoice& File) const;
  // The segments of the current stream that the filter lets through.
  void FindSegments(std::size_t First);

  std::vector<DayFileChoice> Files_;
  RecordFilter Filter_;
  ProblemReport Report_;
  std::size_t Next_ = 0;  // the next file to open
  std::shared_ptr<const OpenDayFile> File_;
  std::unique_ptr<DayFileWalk> Walk_;
  std::optional<std::vector<Interval>> Segments_;  // of the current stream, when filtered
  std::optional<RecordRun> Pending_;               // read but not yet handed out
};

// The stream and day of a day file's name, "XX.DM01..HHZ.D.2024.122";
// false when the name is not of that form.
bool ParseDayFileName(const std::string& Name, std::string& Stream, int64_t& Day);

}  // namespace viewer
