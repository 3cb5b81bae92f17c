// Writes the rows of an archive's day files into its time series index, so
// that the index describes exactly the day files' bytes. The day file is
// the truth: rows are computed from a day file while it is held still (by
// the writer's lock, or a shared lock), and written in one short
// transaction per batch, in which each day file is compared with what its
// rows were computed from (size and modification time): rows of a day file
// that changed since are left to the process that changed it, which
// writes its own. A process marks the day files it is about to change as
// pending before it changes them and removes its marks with their rows;
// marks that a killed process left are redone by the next writer on that
// machine (RedoPending), under the day file's lock. Every call raises
// IndexError naming the index and the reason.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/record_reader.h"
#include "index/database.h"
#include "index/day_file_hold.h"
#include "index/section_scan.h"

namespace tsindex {

// The rows of one day file as computed, and from what.
struct ComputedFile {
  std::string FileName;  // relative to the archive's folder
  FileStamp Stamp;       // Size -1: the day file is gone, its rows go too
  FileRows Rows;
  // Rows of the index from this byte on are replaced by Rows; those before
  // it stay (0: all are replaced).
  int64_t ReplacedFrom = 0;
  Instant Scanned = 0;
  bool Unread = false;  // the day file could not be read: its rows stay as they are
};

// The last row of a day file as the index holds it, with the tail that
// continues it: what an appended day file's rows are computed from.
struct RowsToContinue {
  IndexRow Last;
  std::string Tail;
};

// A day file whose rows are to be computed: FileName (below the archive's
// folder) as it is through Fd, held still by the caller's lock, Stamp its
// size and time; from Continued's last row on, where given, else the whole
// file.
struct DayFileToRead {
  std::string FileName;
  int Fd = -1;
  FileStamp Stamp;
  std::optional<RowsToContinue> Continued;
  // The rows of the bytes before Continued's last row, computed ahead:
  // given, the rows computed are the file's whole rows, these first.
  std::vector<IndexRow> Earlier;
  int64_t Limit = -1;  // 0 or more: the bytes from it on are not read
};

// The rows of Files (below Archive, ending in '/'), in their order: their
// sections hashed side by side. Reads the day files only, never the index,
// so that day files may be read on several threads at once.
std::vector<ComputedFile> ComputeRows(const std::string& Archive,
                                      const std::vector<DayFileToRead>& Files,
                                      const viewer::ProblemReport& Report);
// The same, closing the descriptors of Files once read, whatever happens:
// for work handed to the workers with descriptors of its own.
std::vector<ComputedFile> ComputeRowsAndClose(const std::string& Archive,
                                              const std::vector<DayFileToRead>& Files,
                                              const viewer::ProblemReport& Report);
// The rows of one day file.
ComputedFile ComputeRows(const std::string& Archive, const std::string& FileName, int Fd,
                         const FileStamp& Stamp, const std::optional<RowsToContinue>& Continued,
                         const viewer::ProblemReport& Report);

class IndexWriter {
 public:
  // Archive: the archive's folder, where the day files' names start.
  IndexWriter(std::unique_ptr<Database> Db, std::string Archive);

  // "host:pid:start": this process, told from every other and from an
  // earlier process of the same number.
  static const std::string& Owner();
  // True when the process Owner names may still live: on another machine
  // always, on this one while a process of its number and start lives.
  static bool MayLive(const std::string& Owner);

  Database& Db() { return *Db_; }
  const std::string& Archive() const { return Archive_; }

  // Marks FileNames as about to change (by this process), in one transaction.
  void MarkPending(const std::vector<std::string>& FileNames);
  // Removes this process's marks of FileNames, in one transaction.
  void Unmark(const std::vector<std::string>& FileNames);

  // The rows of the day file FileName as it is through Fd (held still by
  // the caller, with the stamp Stamp). Where the day file only grew by
  // records appended from byte AppendedFrom (negative: not known), only
  // those are read and the last row continued; otherwise the whole file.
  ComputedFile Compute(const std::string& FileName, int Fd, const FileStamp& Stamp,
                       int64_t AppendedFrom, const viewer::ProblemReport& Report);
  // What continues the rows of the day file FileName that only grew by
  // records appended from byte AppendedFrom: its last row and tail, where
  // the index holds them for the file as it was (same inode, that size).
  std::optional<RowsToContinue> ContinuationOf(const std::string& FileName, const FileStamp& Stamp,
                                               int64_t AppendedFrom);

  // Writes the rows of every day file in Computed whose day file is still
  // as computed, and removes this process's marks of UnmarkAfter, in one
  // transaction. Returns the day files left to a later writer.
  std::vector<std::string> Write(const std::vector<ComputedFile>& Computed,
                                 const std::vector<std::string>& UnmarkAfter);
  // The same, removing the marks of any owners: (day file, owner) pairs.
  std::vector<std::string> Write(const std::vector<ComputedFile>& Computed,
                                 const std::vector<std::pair<std::string, std::string>>& MarksDone);

  // Redoes the day files marked pending by processes that are gone (on this
  // machine), each under its lock taken without waiting: one that a live
  // process holds is left to it. Returns how many were redone.
  int RedoPending(const viewer::ProblemReport& Report);

 private:
  std::unique_ptr<Database> Db_;
  std::string Archive_;  // ends in '/'
};

// The current time.
Instant Now();

}  // namespace tsindex
