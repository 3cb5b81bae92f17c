// The rows of a file of miniSEED records, as the field's indexer makes them:
// a row is a section, the records of one stream, quality and sample rate
// lying back to back in the file; a record of anything else, or bytes that
// are no record between them, start the next section. Within a section the
// continuous spans of samples (a gap or an overlap beyond half a sample
// period ends one), the first record at or after each hour, and the MD5 of
// the section's bytes. Records are read through the viewers' one record
// reader on libmseed: any record length and encoding it reads. The MD5s
// are left to HashRows, which takes the sections of many files at once.
//
// A file that grew by records appended at its end is brought up to date by
// reading only those records: the last row's tail (the MD5 state and where
// the next record is due) is kept with the rows and continued.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/record_reader.h"
#include "index/index_row.h"
#include "index/md5_state.h"

namespace tsindex {

// The MD5 of a row still to be taken: its state at byte From (a new one,
// or the one a continued row's tail kept), to take the bytes up to the
// row's end.
struct RowHash {
  MD5_CTX State;
  int64_t From = 0;
};

struct FileRows {
  std::vector<IndexRow> Rows;  // in the order of their bytes
  std::string Tail;            // the state that continues the last row
  int64_t End = 0;             // the byte after the last record read
  bool HadProblem = false;     // bytes that are no readable record were met
  // Until HashRows: one for each row, and what follows the MD5 state in
  // the tail.
  std::vector<RowHash> Hashing;
  std::string TailAfterState;
};

// Reads the file at ReadPath (a path or "/proc/self/fd/N") from byte From
// and gives its rows named FileName. Where Continued holds the
// file's last row up to From and Tail its tail, the first records read extend it when they continue
// it; otherwise From must be 0. Problems of the file go to Report, and the rows hold what could be
// read. A Limit of 0 or more: the bytes from it on are not read.
FileRows ScanFile(const std::string& ReadPath, const std::string& FileName, int64_t From,
                  const IndexRow* Continued, const std::string& Tail,
                  const viewer::ProblemReport& Report, int64_t Limit = -1);

// A file's rows as ScanFile gave them, with the file they are hashed from.
struct RowsToHash {
  FileRows* Rows = nullptr;
  int Fd = -1;
  bool Failed = false;  // its bytes could not all be read again: no hashes
};

// Gives every row its MD5 and each file's rows their tail, the sections of
// all files taken side by side.
void HashRows(std::vector<RowsToHash>& Files);

}  // namespace tsindex
