/*
 * Lists an archive's day files and brings the index in line with them, or reports how the two
 * differ. UpdateIndex redoes pending files, lists files with Walk, compares each stamp with
 * tsindex_files, and hands changed files in groups of kMd5Lanes to RowWorkers, where ReadHeld
 * holds and reads each group. Results, and gone files as files without rows, reach
 * IndexWriter::Write in batches of kFilesPerBatch. CheckIndex walks the same listing, recomputes
 * unchanged files one at a time and returns every difference as a line.
 */
#include "index/index_update.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "index/index_schema.h"
#include "index/md5_lanes.h"
#include "index/row_workers.h"

namespace tsindex {

namespace {

// Day files whose rows go into one transaction.
constexpr std::size_t kFilesPerBatch = 256;

void Walk(int FolderFd, const std::string& Relative, const std::string& Shown, int Depth,
          std::vector<FoundDayFile>& Found, const viewer::ProblemReport& Report) {
  // fdopendir takes over FolderFd, so it is closed here on failure and by closedir otherwise. The
  // listing is read in full before any subfolder is opened, and the folder stays open through the
  // recursion so its dirfd serves openat.
  DIR* Folder = ::fdopendir(FolderFd);
  if (!Folder) {
    ::close(FolderFd);
    return;
  }
  std::vector<std::pair<std::string, bool>> Entries;
  while (const dirent* Item = ::readdir(Folder)) {
    if (Item->d_name[0] == '.') continue;
    struct stat Info {};
    // Entries are stat'ed without following links, so a symbolic link is neither folder nor file
    // and is skipped; regular files count only below the top.
    if (::fstatat(::dirfd(Folder), Item->d_name, &Info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const std::string Name = Item->d_name;
    if (S_ISDIR(Info.st_mode)) {
      Entries.emplace_back(Name, true);
    } else if (S_ISREG(Info.st_mode) && Depth > 0) {
      Found.push_back({Relative + Name, StampOf(Info)});
    }
  }
  for (const auto& [Name, IsFolder] : Entries) {
    const int Fd =
        ::openat(::dirfd(Folder), Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (Fd < 0) {
      if (Report) Report(Shown + Name, std::string("cannot be listed: ") + std::strerror(errno));
      continue;
    }
    Walk(Fd, Relative + Name + "/", Shown + Name + "/", Depth + 1, Found, Report);
  }
  ::closedir(Folder);
}

// Trusts d_type and calls fstatat only for DT_UNKNOWN, so most entries cost no stat; links come as
// DT_LNK and are skipped. A subfolder that cannot be opened is passed over silently.
void ListNames(int FolderFd, const std::string& Relative, int Depth,
               std::vector<std::string>& Found) {
  DIR* Folder = ::fdopendir(FolderFd);
  if (!Folder) {
    ::close(FolderFd);
    return;
  }
  while (const dirent* Item = ::readdir(Folder)) {
    if (Item->d_name[0] == '.') continue;
    unsigned char Type = Item->d_type;
    if (Type == DT_UNKNOWN) {
      struct stat Info {};
      if (::fstatat(::dirfd(Folder), Item->d_name, &Info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      Type = S_ISDIR(Info.st_mode) ? DT_DIR : S_ISREG(Info.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (Type == DT_REG && Depth > 0) {
      Found.push_back(Relative + Item->d_name);
    } else if (Type == DT_DIR) {
      const int Fd =
          ::openat(::dirfd(Folder), Item->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (Fd >= 0) ListNames(Fd, Relative + Item->d_name + "/", Depth + 1, Found);
    }
  }
  ::closedir(Folder);
}

std::string Slashed(std::string Folder) {
  if (Folder.empty() || Folder.back() != '/') Folder += '/';
  return Folder;
}

// What the index holds of every day file: the stamp its rows were
// computed from.
std::unordered_map<std::string, FileStamp> IndexedStamps(Database& Db) {
  std::unordered_map<std::string, FileStamp> Stamps;
  Db.Run("SELECT filename,size,modtime,inode FROM tsindex_files", {}, [&](const ResultRow& R) {
    Stamps[R.Text(0).value_or("")] = {R.Integer(1), R.Integer(2), R.Integer(3)};
    return true;
  });
  return Stamps;
}

// Reads Names held still, all at once so that their sections are hashed
// side by side: a file gone meanwhile gives no rows; one that cannot be
// read is told and its rows stay as they are. Reads the day files only, so
// that groups are read on several threads at once.
std::vector<ComputedFile> ReadHeld(const std::string& Archive,
                                   const std::vector<std::string>& Names,
                                   const viewer::ProblemReport& Report) {
  // Holds lives until the return, keeping every descriptor open and held while ComputeRows reads
  // them all. Results parallels Names, and HeldAt records which name each Held entry came from, so
  // results in Held's order return to their places.
  std::vector<DayFileHold> Holds(Names.size());
  std::vector<ComputedFile> Results(Names.size());
  std::vector<DayFileToRead> Held;
  std::vector<std::size_t> HeldAt;
  for (std::size_t I = 0; I < Names.size(); ++I) {
    const std::string Path = Archive + Names[I];
    Results[I].FileName = Names[I];
    switch (Holds[I].Take(Path, true)) {
      case DayFileHold::Outcome::Held:
        Held.push_back({Names[I], Holds[I].Fd(), StampOf(Holds[I].Info()), std::nullopt, {}, -1});
        HeldAt.push_back(I);
        break;
      // A file gone since the listing keeps a result with its name and no rows; an unreadable one
      // is marked Unread, and UpdateIndex drops it so its rows stay.
      case DayFileHold::Outcome::Missing: break;
      default:
        if (Report) Report(Path, "cannot be read: " + Holds[I].Problem());
        Results[I].Unread = true;
    }
  }
  std::vector<ComputedFile> Computed = ComputeRows(Archive, Held, Report);
  for (std::size_t I = 0; I < Computed.size(); ++I) Results[HeldAt[I]] = std::move(Computed[I]);
  return Results;
}

}  // namespace

std::vector<FoundDayFile> FindArchiveFiles(const std::string& Archive,
                                           const viewer::ProblemReport& Report) {
  std::vector<FoundDayFile> Found;
  const std::string Folder = Slashed(Archive);
  const int Fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) {
    if (Report) Report(Archive, std::string("cannot be listed: ") + std::strerror(errno));
    return Found;
  }
  Walk(Fd, "", Folder, 0, Found, Report);
  // readdir's order is arbitrary, so names are sorted.
  std::sort(Found.begin(), Found.end(),
            [](const FoundDayFile& A, const FoundDayFile& B) { return A.FileName < B.FileName; });
  return Found;
}

std::vector<std::string> ListArchiveFiles(const std::string& Archive) {
  std::vector<std::string> Found;
  const int Fd = ::open(Slashed(Archive).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd >= 0) ListNames(Fd, "", 0, Found);
  std::sort(Found.begin(), Found.end());
  return Found;
}

UpdateCounts UpdateIndex(IndexWriter& Writer, const viewer::ProblemReport& Report,
                         const Progress& Tell) {
  UpdateCounts Counts;
  // RedoPending runs before the listing and the stamp read, so the comparison below sees the index
  // after it.
  Counts.Redone = Writer.RedoPending(Report);
  const std::vector<FoundDayFile> Found = FindArchiveFiles(Writer.Archive(), Report);
  Counts.Files = static_cast<int64_t>(Found.size());
  std::unordered_map<std::string, FileStamp> Indexed = IndexedStamps(Writer.Db());

  std::vector<std::string> ToRead;
  for (const FoundDayFile& F : Found) {
    const auto At = Indexed.find(F.FileName);
    // A file is read when it has no stamp or its stamp differs. Every found name is erased from
    // Indexed, so what stays is indexed but no longer on disk.
    if (At == Indexed.end() || !(At->second == F.Stamp)) ToRead.push_back(F.FileName);
    if (At != Indexed.end()) Indexed.erase(At);
  }
  std::vector<ComputedFile> Batch;
  // Rows are counted before the write; the size of what Write returns is added to Left.
  const auto WriteBatch = [&] {
    for (const ComputedFile& F : Batch) Counts.Rows += static_cast<int64_t>(F.Rows.Rows.size());
    Counts.Left += static_cast<int64_t>(Writer.Write(Batch, std::vector<std::string>{}).size());
    Batch.clear();
  };
  // What is indexed but no longer there.
  for (const auto& [Name, Stamp] : Indexed) {
    ComputedFile Gone;
    Gone.FileName = Name;
    Batch.push_back(std::move(Gone));
    ++Counts.Removed;
    if (Batch.size() >= kFilesPerBatch) WriteBatch();
  }
  // Day files are read on the machine's cores at once, their problems told
  // one at a time.
  std::mutex Telling;
  // Workers call Told from several threads; the mutex lets one Report call run at a time.
  const viewer::ProblemReport Told = [&](const std::string& Path, const std::string& Reason) {
    std::lock_guard<std::mutex> Hold(Telling);
    if (Report) Report(Path, Reason);
  };
  RowWorkers Workers;
  const auto TakeRead = [&] {
    for (ComputedFile& F : Workers.Take()) {
      if (F.Unread) continue;
      Batch.push_back(std::move(F));
      ++Counts.Read;
    }
    WriteBatch();
  };
  const int64_t Of = static_cast<int64_t>(ToRead.size());
  for (std::size_t I = 0; I < ToRead.size(); I += kMd5Lanes) {
    if (Tell) Tell(static_cast<int64_t>(I), Of);
    const std::vector<std::string> Group(
        ToRead.begin() + static_cast<std::ptrdiff_t>(I),
        ToRead.begin() + static_cast<std::ptrdiff_t>(std::min(I + kMd5Lanes, ToRead.size())));
    // Group is copied into the job so it outlives this iteration; Writer and Told are captured by
    // reference and outlive every job, since the final TakeRead comes before the return. When the
    // queued groups could hold kFilesPerBatch files, their results are taken and written.
    Workers.Submit([&Writer, Group, &Told] { return ReadHeld(Writer.Archive(), Group, Told); });
    if (Workers.Pending() * kMd5Lanes >= kFilesPerBatch) TakeRead();
  }
  TakeRead();
  WriteBatch();
  if (Tell) Tell(Of, Of);
  return Counts;
}

std::vector<std::string> CheckIndex(IndexWriter& Writer, const viewer::ProblemReport& Report,
                                    const Progress& Tell) {
  std::vector<std::string> Differences;
  Database& Db = Writer.Db();
  const std::vector<FoundDayFile> Found = FindArchiveFiles(Writer.Archive(), Report);
  std::unordered_map<std::string, FileStamp> Indexed = IndexedStamps(Db);
  // Per file, the earliest since of any owner that marked it pending.
  std::map<std::string, std::string> Pending;
  Db.Run("SELECT filename,min(since) FROM tsindex_pending GROUP BY filename", {},
         [&](const ResultRow& R) {
           Pending[R.Text(0).value_or("")] = R.Text(1).value_or("");
           return true;
         });
  for (const auto& [Name, Since] : Pending)
    Differences.push_back(Name + ": pending since " + Since + " (a run changes it, or was killed)");
  std::unordered_map<std::string, bool> Present;
  for (std::size_t I = 0; I < Found.size(); ++I) {
    const FoundDayFile& F = Found[I];
    if (Tell) Tell(static_cast<int64_t>(I), static_cast<int64_t>(Found.size()));
    Present[F.FileName] = true;
    const auto At = Indexed.find(F.FileName);
    if (At == Indexed.end()) {
      Differences.push_back(F.FileName + ": not in the index");
      continue;
    }
    if (!(At->second == F.Stamp)) {
      Differences.push_back(F.FileName +
                            ": its size or modification time differs from the index's");
      continue;
    }
    // The rows as the day file gives them now, against the index's.
    DayFileHold Hold;
    // Only files whose stamp matches are recomputed; one that cannot be held now, gone or
    // unreadable, gives no line.
    if (Hold.Take(Writer.Archive() + F.FileName, true) != DayFileHold::Outcome::Held) continue;
    const ComputedFile Now =
        Writer.Compute(F.FileName, Hold.Fd(), StampOf(Hold.Info()), -1, Report);
    std::vector<IndexRow> Rows;
    // Stored rows come ordered by byte offset and are compared position by position with the
    // computed ones.
    Db.Run(
        "SELECT " + RowColumns(Db.Kind()) + " FROM tsindex WHERE filename=$1 ORDER BY byteoffset",
        {F.FileName}, [&](const ResultRow& R) {
          Rows.push_back(RowOf(R));
          return true;
        });
    std::string Why;
    if (Rows.size() != Now.Rows.Rows.size()) {
      Why = std::to_string(Rows.size()) + " rows in the index, " +
            std::to_string(Now.Rows.Rows.size()) + " in the day file";
    } else {
      // Only the first differing row is named, numbered from 1, with the first differing group in
      // the order codes, times, samplerate, bytes, hash, timeindex, timespans. Time indexes are
      // compared as text, which EpochText writes to the microsecond.
      for (std::size_t R = 0; R < Rows.size() && Why.empty(); ++R) {
        const IndexRow& A = Rows[R];
        const IndexRow& B = Now.Rows.Rows[R];
        const char* Column = A.StreamId() != B.StreamId() || A.Quality != B.Quality ? "codes"
                             : A.Start != B.Start || A.End != B.End                 ? "times"
                             : A.SampleRate != B.SampleRate                         ? "samplerate"
                             : A.ByteOffset != B.ByteOffset || A.Bytes != B.Bytes   ? "bytes"
                             : A.Hash != B.Hash                                     ? "hash"
                             : TimeIndexText(A.TimeIndex) != TimeIndexText(B.TimeIndex)
                                 ? "timeindex"
                             : A.TimeSpans != B.TimeSpans ? "timespans"
                                                          : nullptr;
        if (Column) Why = "row " + std::to_string(R + 1) + ": " + Column;
      }
    }
    if (!Why.empty())
      Differences.push_back(F.FileName + ": rows differ from the day file's (" + Why + ")");
  }
  // Present marks every found name; an indexed name missing from it is gone.
  for (const auto& [Name, Stamp] : Indexed)
    if (!Present.count(Name)) Differences.push_back(Name + ": in the index but gone");
  // Rows of files the index does not account for.
  Db.Run(
      "SELECT DISTINCT filename FROM tsindex WHERE filename NOT IN (SELECT filename FROM "
      "tsindex_files)",
      {}, [&](const ResultRow& R) {
        Differences.push_back(R.Text(0).value_or("") + ": rows without a day file's account");
        return true;
      });
  if (Tell) Tell(static_cast<int64_t>(Found.size()), static_cast<int64_t>(Found.size()));
  return Differences;
}

}  // namespace tsindex
