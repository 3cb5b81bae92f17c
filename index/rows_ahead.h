// The rows of new day files computed ahead, while a run still stages their
// records: a day file that is new when the run commits is the file its
// records were staged in, as it stands, so that its rows can be read from
// that file while the run converts, on the workers' core, a group of day
// files at a time once enough bytes wait. At the commit only the records
// staged since are read, continuing the rows computed ahead. Everything
// computed ahead is checked against the day file the commit made (the same
// file) and otherwise dropped: it only ever saves work.
#pragma once

#include <cstdint>
#include <future>
#include <string>
#include <unordered_map>
#include <vector>

#include "index/index_writer.h"
#include "index/row_workers.h"

namespace tsindex {

class RowsAhead {
 public:
  // Archive: the archive's folder, ending in '/'.
  RowsAhead(std::string Archive, RowWorkers& Workers);
  // Waits for the work under way.
  ~RowsAhead();
  RowsAhead(const RowsAhead&) = delete;
  RowsAhead& operator=(const RowsAhead&) = delete;

  // The first Bytes bytes of Fd hold the records staged for DayFile, back
  // to back in its order; Fd stays open until the next commit.
  void Staged(const std::string& DayFile, int Fd, uint64_t Bytes);
  // A commit begins: the staged records' files may close from now on.
  void CommitBegins() { Committing_ = true; }
  // Where the rows of DayFile (new now, read through Fd) were computed
  // ahead from the file it now is: gives Read what continues them and
  // true. Forgets DayFile either way.
  bool Continue(const std::string& DayFile, int Fd, DayFileToRead& Read);
  // Forgets every day file: the commit is done.
  void Forget();

 private:
  struct Staging {
    int Fd = -1;  // the staged records' file, as the archive holds it
    int64_t Inode = 0;
    int64_t Staged = 0;  // bytes staged
    int64_t Done = 0;    // bytes whose rows are in Rows
    FileRows Rows;
    bool Useless = false;  // the day file is there already, or the file cannot be read
  };
  // Takes in what the group under way computed, waiting for it.
  void TakeGroup();
  void SubmitGroup();
  void Drop(Staging& S);

  std::string Archive_;
  RowWorkers& Workers_;
  std::unordered_map<std::string, Staging> Files_;
  std::future<std::vector<ComputedFile>> Group_;  // the group under way
  int64_t Waiting_ = 0;                           // bytes staged and not yet in a group
  bool Committing_ = false;
};

}  // namespace tsindex
