/*
 * Keeps an archive's time series index in step with its day files. Rows are computed from held day
 * files without touching the database, either from scratch or by continuing the last indexed row
 * of a file that only grew. Write then stores each batch in one transaction: it re-checks each
 * file's stamp, replaces its rows, keeps per-extent row and span counts and time bounds up to
 * date, rebuilds the per-stream summary and drops the pending marks. Marks are tagged with a
 * host:pid:start owner, so that RedoPending can tell a dead process's marks from a live one's and
 * redo their files.
 */
#include "index/index_writer.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "index/index_schema.h"

namespace tsindex {

namespace {

// The start of the process Pid since boot, in clock ticks ("" when none
// lives): with the number, it names one process.
std::string StartOfProcess(long Pid) {
  // Reads the process's stat line, for example "/proc/1234/stat"; a process that is gone gives an
  // unreadable stream and so "".
  std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
  std::string Line;
  if (!std::getline(Stat, Line)) return "";
  // The command name sits in parentheses and may itself hold spaces or ')', so the fields are
  // taken after the last ')'.
  const std::size_t Close = Line.rfind(')');
  if (Close == std::string::npos) return "";
  // Close + 2 skips ") ", so the first field read is the third of the line, which is why the count
  // starts at 3.
  std::istringstream Fields(Line.substr(Close + 2));
  std::string Field;
  // The 22nd field, counted from the process's number.
  for (int I = 3; I <= 22 && Fields >> Field; ++I)
    if (I == 22) return Field;
  return "";
}

std::string HostName() {
  // The zeroed buffer, with one byte kept back from gethostname, keeps the name terminated even
  // when it is cut short.
  char Name[256] = {};
  if (::gethostname(Name, sizeof Name - 1) != 0) return "localhost";
  return Name;
}

// A stream's extent, for one quality and sample rate.
using ExtentKey =
    std::tuple<std::string, std::string, std::string, std::string, std::string, double>;

// What a batch did to an extent.
struct ExtentChange {
  // Rows and Spans are signed changes, removed rows counting down and written ones up; the
  // INT64_MAX/INT64_MIN pairs mean that no row of that kind was seen yet.
  int64_t Rows = 0, Spans = 0;
  Instant AddedFirst = INT64_MAX, AddedLast = INT64_MIN;      // of rows written
  Instant RemovedFirst = INT64_MAX, RemovedLast = INT64_MIN;  // of rows replaced
};

std::string RateEquals(Engine Kind, int Parameter) {
  const std::string P = "$" + std::to_string(Parameter);
  // On PostgreSQL the parameter is rounded to six decimals to match the stored rate; on SQLite the
  // double is compared as it is. For parameter 6 this gives "samplerate=round($6::numeric,6)".
  return Kind == Engine::Sqlite ? "samplerate=" + P : "samplerate=round(" + P + "::numeric,6)";
}

std::string SpansParameter(Engine Kind, const std::vector<Interval>& Spans) {
  if (Kind == Engine::Sqlite) return TimeSpansText(Spans);
  // For PostgreSQL, builds an array literal of quoted ranges, for example {"[a,b]","[c,d]"}; a
  // comma goes in only once the text holds more than the opening brace.
  std::string Text = "{";
  for (const Interval& Span : Spans)
    Text += std::string(Text.size() > 1 ? "," : "") + "\"[" + EpochText(Span.Start) + "," +
            EpochText(Span.End) + "]\"";
  return Text + "}";
}

const char kStreamWhere[] = "network=$1 AND station=$2 AND location=$3 AND channel=$4";

}  // namespace

Instant Now() {
  struct timespec T {};
  ::clock_gettime(CLOCK_REALTIME, &T);
  // Microseconds since the epoch: whole seconds scaled up, plus the nanoseconds divided down.
  return static_cast<Instant>(T.tv_sec) * viewer::kMicrosPerSecond + T.tv_nsec / 1000;
}

const std::string& IndexWriter::Owner() {
  // Computed once per process, so every mark and every comparison in RedoPending uses the same
  // string.
  static const std::string Me = [] {
    const long Pid = static_cast<long>(::getpid());
    return HostName() + ":" + std::to_string(Pid) + ":" + StartOfProcess(Pid);
  }();
  return Me;
}

bool IndexWriter::MayLive(const std::string& Owner) {
  // The owner is split at its last two colons, so a host name that holds colons still parses; with
  // fewer than two colons nothing can be judged, and the owner is taken as possibly alive.
  const std::size_t Second = Owner.rfind(':');
  const std::size_t First = Second == std::string::npos ? Second : Owner.rfind(':', Second - 1);
  if (First == std::string::npos) return true;
  if (Owner.substr(0, First) != HostName()) return true;
  // For example, "h:1234:5678" gives pid 1234 and start "5678". A pid that does not parse, or is
  // not positive, cannot name a live process.
  const long Pid = std::strtol(Owner.c_str() + First + 1, nullptr, 10);
  if (Pid <= 0) return false;
  // Only ESRCH proves the pid is free; EPERM still means a process exists. The start time is then
  // compared, so that a new process that reused the number is not taken for the old one.
  if (::kill(static_cast<pid_t>(Pid), 0) != 0 && errno == ESRCH) return false;
  return StartOfProcess(Pid) == Owner.substr(Second + 1);
}

IndexWriter::IndexWriter(std::unique_ptr<Database> Db, std::string Archive)
    : Db_(std::move(Db)), Archive_(std::move(Archive)) {
  // Archive_ always ends in '/', so day file names can be appended directly; an empty archive
  // becomes "/".
  if (Archive_.empty() || Archive_.back() != '/') Archive_ += '/';
}

void IndexWriter::MarkPending(const std::vector<std::string>& FileNames) {
  if (FileNames.empty()) return;
  Database::Writing W(*Db_);
  // All names of one call share one since time. A repeated mark by the same owner keeps its first
  // row through DO NOTHING.
  const std::string Since = IndexTimeText(Now());
  for (const std::string& Name : FileNames)
    Db_->Run(
        "INSERT INTO tsindex_pending (filename,owner,since) VALUES ($1,$2,$3) ON CONFLICT "
        "(filename,owner) DO NOTHING",
        {Name, Owner(), Since});
  W.Commit();
}

void IndexWriter::Unmark(const std::vector<std::string>& FileNames) {
  if (FileNames.empty()) return;
  Database::Writing W(*Db_);
  for (const std::string& Name : FileNames)
    Db_->Run("DELETE FROM tsindex_pending WHERE filename=$1 AND owner=$2", {Name, Owner()});
  W.Commit();
}

std::optional<RowsToContinue> IndexWriter::ContinuationOf(const std::string& FileName,
                                                          const FileStamp& Stamp,
                                                          int64_t AppendedFrom) {
  // Zero or a negative AppendedFrom, the latter meaning unknown, never continues: the whole file
  // is read.
  if (AppendedFrom <= 0) return std::nullopt;
  // The rows continue where they were computed from the same file, as long
  // as it was.
  RowsToContinue Found;
  bool Known = false;
  Db_->Run("SELECT size,inode,tail FROM tsindex_files WHERE filename=$1", {FileName},
           [&](const ResultRow& R) {
             // The index's record of the file must show exactly the size the file had before the
             // append, and the same inode; otherwise the bytes before AppendedFrom may differ from
             // what was indexed. Returning false stops after the first row.
             Known = R.Integer(0) == AppendedFrom && R.Integer(1) == Stamp.Inode;
             Found.Tail = R.Bytes(2);
             return false;
           });
  if (!Known || Found.Tail.empty()) return std::nullopt;
  bool Have = false;
  Db_->Run("SELECT " + RowColumns(Db_->Kind()) +
               " FROM tsindex WHERE filename=$1 ORDER BY byteoffset DESC LIMIT 1",
           {FileName}, [&](const ResultRow& R) {
             Found.Last = RowOf(R);
             Have = true;
             return false;
           });
  // The last indexed row must end exactly where the appended bytes begin. For example, a row at
  // offset 4096 of 512 bytes fits AppendedFrom 4608.
  if (!Have || Found.Last.ByteOffset + Found.Last.Bytes != AppendedFrom) return std::nullopt;
  return Found;
}

std::vector<ComputedFile> ComputeRows(const std::string& Archive,
                                      const std::vector<DayFileToRead>& Files,
                                      const viewer::ProblemReport& Report) {
  // Results is sized once and never resized, because Hashing keeps pointers into its elements;
  // Hashing[I] also stays paired with Files[I], since exactly one entry is pushed per file.
  std::vector<ComputedFile> Results(Files.size());
  std::vector<RowsToHash> Hashing;
  for (std::size_t I = 0; I < Files.size(); ++I) {
    const DayFileToRead& F = Files[I];
    ComputedFile& Result = Results[I];
    Result.FileName = F.FileName;
    Result.Stamp = F.Stamp;
    Result.Scanned = Now();
    // The file is read through its held descriptor, not its path, so a rename or replacement of
    // the path after locking cannot change what is read.
    const std::string ReadPath = "/proc/self/fd/" + std::to_string(F.Fd);
    // Problems are told of the day file, not of the descriptor it is read by.
    const std::string Path = Archive + F.FileName;
    const viewer::ProblemReport Named = [&](const std::string&, const std::string& Reason) {
      if (Report) Report(Path, Reason);
    };
    if (F.Continued) {
      const RowsToContinue& Continued = *F.Continued;
      const int64_t From = Continued.Last.ByteOffset + Continued.Last.Bytes;
      Result.Rows =
          ScanFile(ReadPath, F.FileName, From, &Continued.Last, Continued.Tail, Named, F.Limit);
      // Index rows from the first newly computed row's offset on are replaced, and the earlier
      // ones are kept.
      if (!Result.Rows.Rows.empty()) Result.ReplacedFrom = Result.Rows.Rows.front().ByteOffset;
    } else {
      Result.Rows = ScanFile(ReadPath, F.FileName, 0, nullptr, {}, Named, F.Limit);
    }
    Hashing.push_back({&Result.Rows, F.Fd});
  }
  // Hashing runs only after every file has been scanned, so that the sections of all files are
  // hashed together.
  HashRows(Hashing);
  for (std::size_t I = 0; I < Files.size(); ++I) {
    if (Files[I].Earlier.empty()) continue;
    // The rows computed ahead before those read, where the file was read
    // from the continued row on rather than anew: the file's whole rows.
    std::vector<IndexRow>& Rows = Results[I].Rows.Rows;
    // Earlier rows are kept only where they lie before the first row read. For example, with
    // Earlier at 0, 512 and 1024 and read rows from 1024, rows 0 and 512 are put in front, and the
    // file's rows are then replaced whole.
    const int64_t Read = Rows.empty() ? 0 : Rows.front().ByteOffset;
    std::vector<IndexRow> Whole;
    for (const IndexRow& Row : Files[I].Earlier)
      if (Row.ByteOffset < Read) Whole.push_back(Row);
    Rows.insert(Rows.begin(), Whole.begin(), Whole.end());
    Results[I].ReplacedFrom = 0;
  }
  for (std::size_t I = 0; I < Files.size(); ++I) {
    // A file whose bytes could not be read again for hashing is flagged Unread, so Write skips it
    // and its old rows remain.
    if (!Hashing[I].Failed) continue;
    if (Report) Report(Archive + Files[I].FileName, "cannot be read again for its MD5");
    Results[I].Unread = true;
  }
  return Results;
}

std::vector<ComputedFile> ComputeRowsAndClose(const std::string& Archive,
                                              const std::vector<DayFileToRead>& Files,
                                              const viewer::ProblemReport& Report) {
  // The destructor closes every descriptor whether ComputeRows returns or throws.
  struct Closing {
    const std::vector<DayFileToRead>& Files;
    ~Closing() {
      for (const DayFileToRead& F : Files) ::close(F.Fd);
    }
  } Closed{Files};
  return ComputeRows(Archive, Files, Report);
}

ComputedFile ComputeRows(const std::string& Archive, const std::string& FileName, int Fd,
                         const FileStamp& Stamp, const std::optional<RowsToContinue>& Continued,
                         const viewer::ProblemReport& Report) {
  // A one-file batch with no precomputed rows and Limit -1, that is, read to the end; its only
  // result is moved out.
  return std::move(
      ComputeRows(Archive, {{FileName, Fd, Stamp, Continued, {}, -1}}, Report).front());
}

ComputedFile IndexWriter::Compute(const std::string& FileName, int Fd, const FileStamp& Stamp,
                                  int64_t AppendedFrom, const viewer::ProblemReport& Report) {
  // Where no continuation is found, nullopt makes ComputeRows read the whole file.
  return ComputeRows(Archive_, FileName, Fd, Stamp, ContinuationOf(FileName, Stamp, AppendedFrom),
                     Report);
}

std::vector<std::string> IndexWriter::Write(const std::vector<ComputedFile>& Computed,
                                            const std::vector<std::string>& UnmarkAfter) {
  std::vector<std::pair<std::string, std::string>> Marks;
  // Every name is paired with this process's owner, so only its own marks are removed.
  for (const std::string& Name : UnmarkAfter) Marks.emplace_back(Name, Owner());
  return Write(Computed, Marks);
}

std::vector<std::string> IndexWriter::Write(
    const std::vector<ComputedFile>& Computed,
    const std::vector<std::pair<std::string, std::string>>& MarksDone) {
  const Engine Kind = Db_->Kind();
  // Everything below, the stamp checks included, happens in one transaction, so the rows, extents,
  // summary and marks change together.
  Database::Writing W(*Db_);
  const Instant Updated = Now();
  const std::string UpdatedText = SecondText(Updated);
  std::vector<std::string> Left;
  std::map<ExtentKey, ExtentChange> Changes;
  for (const ComputedFile& F : Computed) {
    // Unread files are skipped, yet their marks in MarksDone are still removed below.
    if (F.Unread) continue;
    // Inside the transaction no other writer can write this day file's
    // rows: one that changed the day file since writes its own.
    if (!(StampOf(Archive_ + F.FileName) == F.Stamp)) {
      Left.push_back(F.FileName);
      continue;
    }
    // The rows about to be deleted are read first, so their counts, spans and time bounds can be
    // subtracted from their extents; a time that does not parse counts as 0.
    Db_->Run("SELECT network,station,location,channel,quality," +
                 std::string(Kind == Engine::Sqlite ? "samplerate" : "samplerate::float8") + "," +
                 SpanCountSql(Kind) + "," + TimeColumnSql(Kind, "starttime") + "," +
                 TimeColumnSql(Kind, "endtime") +
                 " FROM tsindex WHERE filename=$1 AND byteoffset>=$2",
             {F.FileName, F.ReplacedFrom}, [&](const ResultRow& R) {
               ExtentChange& C =
                   Changes[{R.Text(0).value_or(""), R.Text(1).value_or(""), R.Text(2).value_or(""),
                            R.Text(3).value_or(""), R.Text(4).value_or(""), R.Real(5)}];
               --C.Rows;
               C.Spans -= R.Integer(6);
               C.RemovedFirst =
                   std::min(C.RemovedFirst, ParseIndexTime(R.Text(7).value_or("")).value_or(0));
               C.RemovedLast =
                   std::max(C.RemovedLast, ParseIndexTime(R.Text(8).value_or("")).value_or(0));
               return true;
             });
    Db_->Run("DELETE FROM tsindex WHERE filename=$1 AND byteoffset>=$2",
             {F.FileName, F.ReplacedFrom});
    // A negative size stands for a file that is gone: its rows are already deleted above and its
    // extents adjusted, and its file record goes too.
    if (F.Stamp.Size < 0) {
      Db_->Run("DELETE FROM tsindex_files WHERE filename=$1", {F.FileName});
      continue;
    }
    // ModTimeNs is in nanoseconds, and dividing by 1000 gives the microseconds SecondText takes.
    const std::string ModTime = SecondText(F.Stamp.ModTimeNs / 1000);
    const std::string Scanned = SecondText(F.Scanned);
    for (const IndexRow& Row : F.Rows.Rows) {
      Db_->Run(
          "INSERT INTO tsindex (network,station,location,channel,quality,version,starttime,"
          "endtime,samplerate,filename,byteoffset,bytes,hash,timeindex,timespans,timerates,"
          "format,filemodtime,updated,scanned) VALUES "
          "($1,$2,$3,$4,$5,NULL,$6,$7,$8,$9,$10,$11,$12,$13,$14,NULL,NULL,$15,$16,$17)",
          {Row.Network, Row.Station, Row.Location, Row.Channel, Row.Quality,
           IndexTimeText(Row.Start), IndexTimeText(Row.End), Row.SampleRate, Row.FileName,
           Row.ByteOffset, Row.Bytes, Row.Hash, TimeIndexText(Row.TimeIndex),
           SpansParameter(Kind, Row.TimeSpans), ModTime, UpdatedText, Scanned});
      ExtentChange& C = Changes[{Row.Network, Row.Station, Row.Location, Row.Channel, Row.Quality,
                                 Row.SampleRate}];
      ++C.Rows;
      C.Spans += static_cast<int64_t>(Row.TimeSpans.size());
      C.AddedFirst = std::min(C.AddedFirst, Row.Start);
      C.AddedLast = std::max(C.AddedLast, Row.End);
    }
    // The tail stored here is what ContinuationOf later hands back to continue this file's rows;
    // checked records the scan time.
    Db_->Run(
        "INSERT INTO tsindex_files (filename,size,modtime,inode,tail,checked) VALUES "
        "($1,$2,$3,$4,$5,$6) ON CONFLICT (filename) DO UPDATE SET size=excluded.size,"
        "modtime=excluded.modtime,inode=excluded.inode,tail=excluded.tail,"
        "checked=excluded.checked",
        {F.FileName, F.Stamp.Size, F.Stamp.ModTimeNs, F.Stamp.Inode, Blob{F.Rows.Tail}, Scanned});
  }

  // The extents and the field's summary of every stream the batch touched.
  std::set<std::tuple<std::string, std::string, std::string, std::string>> Streams;
  // Each extent touched is read and its deltas applied. For example, a stored extent of 10 rows
  // with a change of -3 rows and +2 rows becomes 9.
  for (const auto& [Key, C] : Changes) {
    const auto& [Net, Sta, Loc, Cha, Quality, Rate] = Key;
    Streams.insert({Net, Sta, Loc, Cha});
    const std::vector<Value> Where = {Net, Sta, Loc, Cha, Quality, Rate};
    const std::string Match = std::string(kStreamWhere) + " AND quality=$5 AND ";
    bool Found = false;
    int64_t Rows = 0, Spans = 0;
    Instant First = INT64_MAX, Last = INT64_MIN;
    Db_->Run(
        "SELECT rows,spans,earliest,latest FROM tsindex_extents WHERE " + Match + "samplerate=$6",
        Where, [&](const ResultRow& R) {
          Found = true;
          Rows = R.Integer(0);
          Spans = R.Integer(1);
          First = ParseIndexTime(R.Text(2).value_or("")).value_or(INT64_MAX);
          Last = ParseIndexTime(R.Text(3).value_or("")).value_or(INT64_MIN);
          return false;
        });
    Rows += C.Rows;
    Spans += C.Spans;
    // An extent left with no rows is dropped rather than kept at zero.
    if (Rows <= 0) {
      Db_->Run("DELETE FROM tsindex_extents WHERE " + Match + "samplerate=$6", Where);
      continue;
    }
    // A replaced row that held an end of the extent, not reached again by
    // the rows written: the end is looked up anew.
    if ((Found && C.RemovedFirst <= First && C.AddedFirst > First) ||
        (Found && C.RemovedLast >= Last && C.AddedLast < Last)) {
      Db_->Run("SELECT " + TimeColumnSql(Kind, "min(starttime)") + "," +
                   TimeColumnSql(Kind, "max(endtime)") + " FROM tsindex WHERE " + Match +
                   RateEquals(Kind, 6),
               Where, [&](const ResultRow& R) {
                 First = ParseIndexTime(R.Text(0).value_or("")).value_or(First);
                 Last = ParseIndexTime(R.Text(1).value_or("")).value_or(Last);
                 return false;
               });
    } else {
      // Otherwise the stored bounds can only widen. For an extent not yet stored, the sentinels
      // give way to the written rows' bounds.
      First = std::min(First, C.AddedFirst);
      Last = std::max(Last, C.AddedLast);
    }
    Db_->Run(
        "INSERT INTO tsindex_extents (network,station,location,channel,quality,samplerate,"
        "earliest,latest,rows,spans,updated) VALUES ($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11) ON "
        "CONFLICT (network,station,location,channel,quality,samplerate) DO UPDATE SET "
        "earliest=excluded.earliest,latest=excluded.latest,rows=excluded.rows,"
        "spans=excluded.spans,updated=excluded.updated",
        {Net, Sta, Loc, Cha, Quality, Rate, IndexTimeText(First), IndexTimeText(Last), Rows, Spans,
         UpdatedText});
  }
  const std::string Cast = Kind == Engine::Sqlite ? "" : "::timestamptz";
  for (const auto& [Net, Sta, Loc, Cha] : Streams) {
    const std::vector<Value> Where = {Net, Sta, Loc, Cha};
    // Each touched stream's summary is deleted and rebuilt from its extents; a stream with no
    // extents left yields no group and so drops out.
    Db_->Run(std::string("DELETE FROM tsindex_summary WHERE ") + kStreamWhere, Where);
    Db_->Run(
        "INSERT INTO tsindex_summary (network,station,location,channel,earliest,latest,"
        "updated) SELECT network,station,location,channel,min(earliest)" +
            Cast + ",max(latest)" + Cast + ",max(updated)" + Cast + " FROM tsindex_extents WHERE " +
            kStreamWhere + " GROUP BY network,station,location,channel",
        Where);
  }
  // Marks go in the same transaction as the rows, so a mark is never removed without its rows
  // being written.
  for (const auto& [Name, Who] : MarksDone)
    Db_->Run("DELETE FROM tsindex_pending WHERE filename=$1 AND owner=$2", {Name, Who});
  W.Commit();
  return Left;
}

int IndexWriter::RedoPending(const viewer::ProblemReport& Report) {
  std::map<std::string, std::vector<std::string>> Marks;
  // Owners are gathered per file, because several processes may have marked the same file.
  Db_->Run("SELECT filename,owner FROM tsindex_pending", {}, [&](const ResultRow& R) {
    Marks[R.Text(0).value_or("")].push_back(R.Text(1).value_or(""));
    return true;
  });
  int Redone = 0;
  for (const auto& [Name, Owners] : Marks) {
    bool Alive = false;
    // A file is redone only if none of its markers can still be alive; this process's own marks
    // count as alive.
    for (const std::string& Who : Owners) Alive = Alive || Who == Owner() || MayLive(Who);
    if (Alive) continue;
    DayFileHold Hold;
    const std::string Path = Archive_ + Name;
    // The lock is not waited for: a Busy file is left to whoever holds it. Hold stays in scope
    // through Write, so the file stays still while its rows are written.
    const DayFileHold::Outcome Got = Hold.Take(Path, false);
    if (Got == DayFileHold::Outcome::Busy) continue;
    if (Got == DayFileHold::Outcome::Failed) {
      if (Report) Report(Path, Hold.Problem());
      continue;
    }
    ComputedFile F;
    if (Got == DayFileHold::Outcome::Missing) {
      // With no day file, nothing is read: the ComputedFile carries only the name and a default
      // stamp.
      F.FileName = Name;
    } else {
      // AppendedFrom -1 forces a full re-read, since a dead writer may have changed any part of
      // the file.
      F = Compute(Name, Hold.Fd(), StampOf(Hold.Info()), -1, Report);
    }
    std::vector<std::pair<std::string, std::string>> Done;
    for (const std::string& Who : Owners) Done.emplace_back(Name, Who);
    // The marks of every owner of this file are removed with its rows. The count includes files
    // that Write leaves because they changed again.
    Write({F}, Done);
    ++Redone;
  }
  return Redone;
}

}  // namespace tsindex
