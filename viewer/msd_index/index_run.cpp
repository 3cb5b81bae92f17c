/*
 * Runs msd_index: the Streams task only reads the index and prints a line per stream. Every other
 * task needs the archive's folder, opens the index database for writing, prepares its schema, and
 * either compares it with the archive (Check) or updates it, Rebuild first removing the old index.
 * Problems are printed once each through Report, and an IndexError also prints the command that
 * makes the index anew. Progress goes to a terminal line that is cleared when ProgressLine is
 * destroyed.
 */
#include "msd_index/index_run.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "index/index_reader.h"
#include "index/index_schema.h"
#include "index/index_update.h"
#include "msd_index/stream_lines.h"

namespace viewer {

namespace {

// "msd_index: 1200 of 100000 day files read" on the terminal, at most five
// times a second, and the line cleared at the end.
class ProgressLine {
 public:
  // Drawn only on a terminal, so logs and pipes never receive carriage returns or escape codes.
  explicit ProgressLine(bool Shown) : Shown_(Shown && ::isatty(STDERR_FILENO)) {}
  ~ProgressLine() {
    // "\r\033[K" returns to the line's start and erases it.
    if (Drawn_) std::fputs("\r\033[K", stderr);
  }
  tsindex::Progress Callback(const char* Verb) {
    // Not shown: no callback is handed out.
    if (!Shown_) return nullptr;
    // The callback holds this, so it must not outlive the ProgressLine.
    return [this, Verb](int64_t Done, int64_t Of) {
      const Instant Now = tsindex::Now();
      // At most once per 200000 microseconds, five times a second; the last call, with Done equal
      // to Of, is always drawn.
      if (Done < Of && Now - Last_ < 200000) return;
      Last_ = Now;
      Drawn_ = true;
      std::fprintf(stderr, "\rmsd_index: %lld of %lld day files %s\033[K",
                   static_cast<long long>(Done), static_cast<long long>(Of), Verb);
    };
  }

 private:
  bool Shown_;
  bool Drawn_ = false;
  Instant Last_ = 0;
};

// With no index named, the index is kept at the archive's location.
std::string Location(const IndexOptions& O) { return O.Index.empty() ? O.Archive : O.Index; }

// Makes the index anew: the SQLite file removed with its journal; in
// PostgreSQL every table of the index emptied.
void Remove(const IndexOptions& O) {
  // PostgreSQL tables are emptied in one write transaction; PrepareSchema first makes sure every
  // table exists before the DELETE.
  if (tsindex::IsPostgresUri(Location(O))) {
    std::unique_ptr<tsindex::Database> Db = tsindex::OpenIndexDatabase(Location(O), true);
    tsindex::PrepareSchema(*Db, true);
    tsindex::Database::Writing W(*Db);
    for (const char* Table :
         {"tsindex", "tsindex_summary", "tsindex_files", "tsindex_pending", "tsindex_extents"})
      Db->Run(std::string("DELETE FROM ") + Table);
    W.Commit();
    return;
  }
  std::string File = Location(O);
  // A folder stands for the index file inside it.
  if (std::filesystem::is_directory(File)) File = tsindex::IndexFileOf(File);
  // The journal files go too, so no stale journal meets the new file; removing a file that does
  // not exist is not an error.
  for (const char* Suffix : {"", "-wal", "-shm", "-journal"})
    std::filesystem::remove(File + Suffix);
}

int ShowStreams(const IndexOptions& O) {
  std::unique_ptr<tsindex::IndexReader> Reader = tsindex::IndexReader::Open(Location(O));
  std::optional<Instant> Older;
  // Minutes to microseconds: 5 minutes give 300000000.
  if (O.OlderMinutes) Older = static_cast<Instant>(*O.OlderMinutes * 60e6);
  const std::vector<StreamLine> Lines = StreamLines(*Reader, O.Streams, tsindex::Now(), Older);
  for (const StreamLine& Line : Lines) std::printf("%s\n", Line.Text().c_str());
  // With --older, status 1 when any stream is listed.
  return O.OlderMinutes && !Lines.empty() ? 1 : 0;
}

}  // namespace

int RunIndex(const IndexOptions& O) {
  bool Failed = false;
  std::set<std::string> Told;
  const ProblemReport Report = [&](const std::string& Path, const std::string& Reason) {
    Failed = true;
    // Each path and reason pair is printed once, though every call marks the run as failed.
    if (Told.insert(Path + "\n" + Reason).second)
      std::fprintf(stderr, "msd_index: %s: %s\n", Path.c_str(), Reason.c_str());
  };
  try {
    // Listing streams needs only the index, not the archive's folder.
    if (O.What == IndexOptions::Task::Streams) return ShowStreams(O);
    if (!std::filesystem::is_directory(O.Archive)) {
      std::fprintf(stderr, "msd_index: %s: no archive's folder\n", O.Archive.c_str());
      return 1;
    }
    // Removed before opening, so the open below makes a new index.
    if (O.What == IndexOptions::Task::Rebuild) Remove(O);
    std::unique_ptr<tsindex::Database> Db = tsindex::OpenIndexDatabase(Location(O), true);
    tsindex::PrepareSchema(*Db, true);
    tsindex::IndexWriter Writer(std::move(Db), O.Archive);
    ProgressLine Progress(!O.Quiet);
    if (O.What == IndexOptions::Task::Check) {
      const std::vector<std::string> Differences =
          tsindex::CheckIndex(Writer, Report, Progress.Callback("compared"));
      for (const std::string& D : Differences) std::printf("%s\n", D.c_str());
      // Status 1 when anything differs or a problem was reported.
      return Differences.empty() && !Failed ? 0 : 1;
    }
    const tsindex::UpdateCounts C = tsindex::UpdateIndex(Writer, Report, Progress.Callback("read"));
    std::printf("%lld day files, %lld read, %lld gone, %lld redone; %lld rows written\n",
                static_cast<long long>(C.Files), static_cast<long long>(C.Read),
                static_cast<long long>(C.Removed), static_cast<long long>(C.Redone),
                static_cast<long long>(C.Rows));
  } catch (const tsindex::IndexError& Error) {
    std::fprintf(stderr, "msd_index: %s\n", Error.what());
    // No rebuild hint for the Streams task.
    if (O.What != IndexOptions::Task::Streams)
      std::fprintf(stderr, "msd_index: msd_index --rebuild %s makes the index anew\n",
                   O.Archive.c_str());
    return 1;
  } catch (const std::filesystem::filesystem_error& Error) {
    std::fprintf(stderr, "msd_index: %s\n", Error.what());
    return 1;
  }
  // The update finished; status 1 if any file or folder was reported.
  return Failed ? 1 : 0;
}

}  // namespace viewer
