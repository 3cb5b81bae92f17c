// The time series index kept by every run into an archive: told by the
// archive of each commit (see archive/archive_index.h), it marks the day
// files as pending before they change, computes each changed day file's
// rows while the day file stays locked (for an appended day file only from
// the new records on; on the machine's other cores, through a duplicate of
// the locked descriptor, which keeps the lock until the rows are computed;
// a new day file's rows mostly computed ahead from its staged records),
// and writes them in one short transaction at the end of the commit,
// removing its marks. When it opens the index it
// redoes the day files that killed runs on this machine left pending. An
// index that cannot be kept (not a database, a foreign one, read-only, a
// server that is gone) never stops the archive: the keeper stops keeping
// it, remembers the first reason and the run tells it at its end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "archive/archive_index.h"
#include "index/index_writer.h"
#include "index/row_workers.h"
#include "index/rows_ahead.h"

namespace tsindex {

class IndexKeeper : public drumlin::ArchiveIndex {
 public:
  // Archive: the archive's folder; Location: where the index is (an archive
  // folder's timeseries.sqlite, made where missing, or a PostgreSQL URI).
  // An index file that is there is opened at once (and what killed runs
  // left pending redone), a missing one made when the first day file
  // changes. A failure to open it is remembered (Problem()), not raised.
  IndexKeeper(const std::string& Archive, const std::string& Location);
  // Writes what a commit that failed part way had computed.
  ~IndexKeeper() override;

  void WillChange(const std::vector<std::string>& DayFiles) override;
  void Changed(const std::string& DayFile, int Fd, const drumlin::DayFileChange& Change,
               uint64_t SizeBefore) override;
  void CommitDone() override;
  void Staged(const std::string& DayFile, int Fd, uint64_t Bytes) override;

  // Why the index could not be kept, naming it; empty while it is kept.
  const std::string& Problem() const { return Problem_; }
  // The index as messages name it.
  const std::string& Name() const { return Name_; }
  // True when this run made the index anew.
  bool MadeAnew() const { return MadeAnew_; }

 private:
  void Open();
  void Fail(const std::string& Why);
  // Writes the rows computed; Whole: at the end of a commit, removing
  // every mark of it.
  void Flush(bool Whole);
  // Gives the day files told of to the workers, as one group.
  void SubmitGroup();

  std::string Archive_, Location_;
  std::unique_ptr<IndexWriter> Writer_;
  bool Opened_ = false;
  std::string Name_;
  std::string Problem_;
  bool MadeAnew_ = false;
  std::vector<std::string> Marked_;
  RowWorkers Workers_;
  // Day files told of and not yet given to the workers, each through a
  // descriptor that holds its lock: a group's sections are hashed side by
  // side.
  std::vector<DayFileToRead> Group_;
  std::size_t Submitted_ = 0;  // day files given to the workers, their rows not yet written
  RowsAhead Ahead_;
};

}  // namespace tsindex
