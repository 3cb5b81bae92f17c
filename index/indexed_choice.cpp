/*
 * Picks the byte ranges a viewer reads from an archive, using the archive's index where the index
 * exists and matches the day files. The candidate day files are first checked for staleness
 * against their indexed stamps; any mismatch, or any IndexError, leads to a note on standard error
 * and the plain file choice. Otherwise each indexed row in the window gives a start offset from
 * its hourly time index, and the lowest offset per file is read up to the window's end.
 */
#include "index/indexed_choice.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "common/sds_day_files.h"
#include "index/day_file_hold.h"
#include "index/index_update.h"

namespace tsindex {

namespace {

// A record holds at most 65535 samples: the one that holds the window's
// start began at most that many sample periods before it.
Instant LongestRecord(double Rate) {
  // For example, at 100 Hz, 65535 samples span 655,350,000 µs. A non-positive rate gives a bound
  // so large that no time index entry qualifies, and the row's start is used; a quarter of
  // INT64_MAX keeps Start minus it from overflowing.
  return Rate > 0 ? static_cast<Instant>(std::ceil(65535 * 1e6 / Rate)) : INT64_MAX / 4;
}

// Where to start reading Row for a window starting at Start: the last
// hourly entry early enough to be at or before the record that holds Start.
int64_t ReadFrom(const IndexRow& Row, Instant Start) {
  int64_t From = Row.ByteOffset;
  const Instant Early = Start - LongestRecord(Row.SampleRate);
  for (const TimeIndexEntry& Entry : Row.TimeIndex)
    if (Entry.Start <= Early) From = std::max(From, Entry.Offset);
  return From;
}

}  // namespace

std::string Relative(const std::string& Archive, const std::string& Path) {
  // Expects Path to be Archive, then '/', then the name; that many leading characters are dropped.
  return Path.substr(Archive.size() + 1);
}

std::vector<std::string> StaleFiles(IndexReader& Reader, const std::string& Archive,
                                    const std::vector<std::string>& Relative, std::size_t Enough) {
  std::vector<std::string> Stale;
  const std::string Folder = Archive.ends_with("/") ? Archive : Archive + "/";
  if (!Relative.empty()) {
    for (const std::string& Name : Relative) {
      const std::optional<IndexedFile> Known = Reader.File(Name);
      const FileStamp Now = StampOf(Folder + Name);
      // A file the index does not know, or whose size or modification time differs from the
      // indexed ones, counts as stale.
      if (!Known || Known->Size != Now.Size || Known->ModTimeNs != Now.ModTimeNs)
        Stale.push_back(Name);
      if (Stale.size() >= Enough) break;
    }
    return Stale;
  }
  // The whole archive: the names listed against the names known, both sorted.
  const std::vector<std::string> Listed = ListArchiveFiles(Folder);
  std::size_t At = 0;
  Reader.Files([&](const IndexedFile& F) {
    // A merge of the two sorted lists: listed names sorting before the current indexed name are
    // new files, and an indexed name not listed is marked " (gone)". Returning false ends the walk
    // once Enough names are gathered.
    for (; At < Listed.size() && Listed[At] < F.FileName; ++At) Stale.push_back(Listed[At]);
    if (At < Listed.size() && Listed[At] == F.FileName)
      ++At;
    else
      Stale.push_back(F.FileName + " (gone)");
    return Stale.size() < Enough;
  });
  for (; At < Listed.size() && Stale.size() < Enough; ++At) Stale.push_back(Listed[At]);
  if (!Stale.empty()) return Stale;
  // Day files a run is changing or a killed run left: looked at.
  std::vector<std::string> Pending;
  Reader.Db().Run("SELECT DISTINCT filename FROM tsindex_pending", {}, [&](const ResultRow& R) {
    Pending.push_back(R.Text(0).value_or(""));
    return true;
  });
  // The pending names are checked one by one through the first branch. This is non-empty, so it
  // does not recurse again.
  return Pending.empty() ? Stale : StaleFiles(Reader, Archive, Pending, Enough);
}

std::string StaleNote(const char* Program, const std::string& Archive,
                      const std::vector<std::string>& Stale) {
  return std::string(Program) + ": note: the index " + IndexFileOf(Archive) +
         " is not up to date for " + Stale.front() + (Stale.size() > 1 ? " and more" : "") +
         "; reading the day files (msd_index " + Archive + " brings it up to date)";
}

viewer::FilesToRead ChooseFilesWithIndex(const viewer::DataChoice& Choice, const char* Program) {
  if (Choice.Archive.empty()) return viewer::ChooseFiles(Choice);
  struct stat Info;
  // Without an index file, the plain choice is made and no note is printed.
  if (::stat(IndexFileOf(Choice.Archive).c_str(), &Info) != 0) return viewer::ChooseFiles(Choice);
  // Both Start and End are dereferenced, so Choice must carry a window.
  const viewer::Interval Window{*Choice.Start, *Choice.End};
  try {
    std::unique_ptr<IndexReader> Reader = IndexReader::Open(Choice.Archive);
    viewer::DayFiles Candidates = viewer::FindDayFiles(Choice.Archive, Choice.Streams, Window);
    std::vector<std::string> Names;
    for (const std::string& Path : Candidates.Files)
      Names.push_back(Relative(Choice.Archive, Path));
    const std::vector<std::string> Stale = StaleFiles(*Reader, Choice.Archive, Names);
    if (!Stale.empty()) {
      std::fprintf(stderr, "%s\n", StaleNote(Program, Choice.Archive, Stale).c_str());
      return viewer::ChooseFiles(Choice);
    }
    Selection Chosen;
    Chosen.Streams = Choice.Streams;
    Chosen.Window = Window;
    std::map<std::string, int64_t> From;  // by file name, sorted as the paths are
    Reader->Rows(Chosen, [&](const IndexRow& Row) {
      const int64_t At = ReadFrom(Row, Window.Start);
      const auto [It, New] = From.try_emplace(Row.FileName, At);
      // A file may hold rows of several streams, so its earliest offset across all of them is
      // kept.
      if (!New) It->second = std::min(It->second, At);
      return true;
    });
    viewer::FilesToRead Result;
    const std::string Folder =
        Choice.Archive.ends_with("/") ? Choice.Archive : Choice.Archive + "/";
    for (const auto& [Name, Offset] : From)
      Result.Files.push_back({Folder + Name, Offset, Window.End});
    Result.Problems = std::move(Candidates.Problems);
    return Result;
  } catch (const IndexError& Error) {
    std::fprintf(stderr, "%s: note: %s; reading the day files\n", Program, Error.what());
    return viewer::ChooseFiles(Choice);
  }
}

}  // namespace tsindex
