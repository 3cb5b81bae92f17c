// Bringing an archive's index up to date with its day files, and comparing
// the two, as msd_index does for any SDS archive (also one written by other
// software). The day files are every regular file below the archive's
// folders (hidden names and symbolic links left out; nothing at the top,
// where the index lies). A day file is read again only where its size,
// modification time or inode differ from what its rows were computed from,
// under a shared lock so that no writer changes it meanwhile; rows of day
// files that are gone are removed. Rows are written a batch of day files per
// transaction. Every call raises IndexError when the index cannot be read or
// written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/record_reader.h"
#include "index/index_writer.h"

namespace tsindex {

struct FoundDayFile {
  std::string FileName;  // relative to the archive's folder
  FileStamp Stamp;
};

// The day files below Archive, sorted by name; folders that cannot be
// listed go to Report.
std::vector<FoundDayFile> FindArchiveFiles(const std::string& Archive,
                                           const viewer::ProblemReport& Report);

// The names of the day files below Archive, sorted, found by listing the
// folders alone (no file is looked at): what a whole archive's reader
// compares with the index's day files.
std::vector<std::string> ListArchiveFiles(const std::string& Archive);

struct UpdateCounts {
  int64_t Files = 0;    // day files found
  int64_t Read = 0;     // read again
  int64_t Removed = 0;  // gone, their rows removed
  int64_t Redone = 0;   // left pending by killed runs, redone
  int64_t Left = 0;     // changed while read; their writer keeps them
  int64_t Rows = 0;     // rows written
};

// Called now and then while day files are read: how many of how many.
using Progress = std::function<void(int64_t Done, int64_t Of)>;

// Brings the index of Writer's archive up to date. Problems of day files
// (no miniSEED, cut short, unreadable) go to Report; what can be read of
// them is indexed.
UpdateCounts UpdateIndex(IndexWriter& Writer, const viewer::ProblemReport& Report,
                         const Progress& Tell);

// Every difference between the index and the day files, one line each:
// "XX/.../F: not in the index", "...: in the index but gone", "...: its
// size or modification time differs from the index's", "...: rows differ
// from the day file's (row 2: hash)", "...: pending since ...".
std::vector<std::string> CheckIndex(IndexWriter& Writer, const viewer::ProblemReport& Report,
                                    const Progress& Tell);

}  // namespace tsindex
