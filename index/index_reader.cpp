/*
 * Answers queries on the index in two steps. SQL narrows rows by the stream codes that every
 * pattern fixes alike, and for Rows also by a coarse time bound. Each row returned is then checked
 * in code against the full patterns, the qualities and the exact window before the callback sees
 * it. Opening turns an archive folder into its index file and opens it read-only unless creating.
 */
#include "index/index_reader.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>

#include "index/index_schema.h"

namespace tsindex {

namespace {

// Rows are looked for from this long before the window, so that a row of a
// slow stream whose last sample lies before the window's start but whose
// sample period reaches into it is found.
constexpr Instant kSlowestPeriod = 3600 * viewer::kMicrosPerSecond;

// The codes that every pattern names literally and alike, as SQL
// conditions on the first columns: "network=$1 AND station=$2".
std::string LiteralCodes(const std::vector<viewer::StreamPattern>& Streams,
                         std::vector<Value>& Parameters) {
  // Indexed by the same numbers that are cast to StreamPattern::Part below, so this order must
  // match that of the parts.
  static const char* const kColumns[] = {"network", "station", "location", "channel"};
  std::string Where;
  if (Streams.empty()) return Where;
  for (int Part = 0; Part < 4; ++Part) {
    const auto Which = static_cast<viewer::StreamPattern::Part>(Part);
    bool Same = true;
    // For example, XX.ABC.*.HHZ and XX.DEF.*.HHZ give only "network=$1". Station differs, so the
    // shared channel is not used either.
    for (const viewer::StreamPattern& P : Streams)
      Same = Same && P.Literal(Which) && P.Code(Which) == Streams.front().Code(Which);
    if (!Same) break;  // later codes can use the index only after these
    Parameters.push_back(Streams.front().Code(Which));
    // Placeholders are numbered by the parameters' count, so they follow on from anything already
    // pushed.
    Where += std::string(Where.empty() ? "" : " AND ") + kColumns[Part] + "=$" +
             std::to_string(Parameters.size());
  }
  return Where;
}

// An empty Qualities accepts any quality, even an empty one. Otherwise the quality must be exactly
// one of its characters.
bool Chosen(const Selection& Choice, const std::string& Network, const std::string& Station,
            const std::string& Location, const std::string& Channel, const std::string& Quality) {
  if (!Choice.Qualities.empty() &&
      (Quality.size() != 1 || Choice.Qualities.find(Quality[0]) == std::string::npos))
    return false;
  if (Choice.Streams.empty()) return true;
  for (const viewer::StreamPattern& P : Choice.Streams)
    if (P.Matches(Network, Station, Location, Channel)) return true;
  return false;
}

// Microseconds per sample, rounded: rate 40 gives 25000. A rate of zero or below gives 0.
Instant PeriodOf(double Rate) {
  return Rate > 0 ? static_cast<Instant>(std::llround(1e6 / Rate)) : 0;
}

bool ReachesWindow(const Selection& Choice, Instant Start, Instant Last, double Rate) {
  if (!Choice.Window) return true;
  // Each sample is taken to last one period, and at least one microsecond, so a zero-rate row
  // still covers its last instant. For example, Last 1000000 at rate 1 ends at 2000000, reaching a
  // window that starts at 1500000.
  const Instant End = Last + std::max<Instant>(PeriodOf(Rate), 1);
  return Start < Choice.Window->End && End > Choice.Window->Start;
}

}  // namespace

std::string IndexFileOf(const std::string& Archive) {
  std::string Path = Archive;
  while (Path.size() > 1 && Path.back() == '/') Path.pop_back();
  return Path + "/" + kIndexFileName;
}

std::unique_ptr<Database> OpenIndexDatabase(const std::string& Location, bool Create) {
  if (IsPostgresUri(Location)) return OpenPostgres(Location);
  struct stat Info;
  std::string Path = Location;
  // stat follows links; any path that is not a folder, even a missing one, is taken as the SQLite
  // file itself.
  if (::stat(Location.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode)) Path = IndexFileOf(Location);
  // Opening read-only when not creating keeps a reader from changing the file.
  return OpenSqlite(Path, Create, !Create);
}

std::unique_ptr<IndexReader> IndexReader::Open(const std::string& Location) {
  std::unique_ptr<Database> Db = OpenIndexDatabase(Location, false);
  PrepareSchema(*Db, false);
  return std::make_unique<IndexReader>(std::move(Db));
}

IndexReader::IndexReader(std::unique_ptr<Database> Db) : Db_(std::move(Db)) {}

void IndexReader::Extents(const Selection& Choice,
                          const std::function<bool(const StreamExtent&)>& Each) {
  std::vector<Value> Parameters;
  const std::string Where = LiteralCodes(Choice.Streams, Parameters);
  Db_->Run(
      "SELECT network,station,location,channel,quality,samplerate,earliest,latest,rows,spans,"
      "updated FROM tsindex_extents" +
          (Where.empty() ? std::string() : " WHERE " + Where) +
          " ORDER BY network,station,location,channel,quality,samplerate",
      Parameters, [&](const ResultRow& R) {
        StreamExtent E;
        ReadCodes(R, E.Network, E.Station, E.Location, E.Channel);
        E.Quality = R.Text(4).value_or("");
        // Returning true skips this row but keeps reading; only the callback's own false stops.
        if (!Chosen(Choice, E.Network, E.Station, E.Location, E.Channel, E.Quality)) return true;
        E.SampleRate = R.Real(5);
        // A NULL or unparsable time becomes 0.
        E.Earliest = ParseIndexTime(R.Text(6).value_or("")).value_or(0);
        E.Latest = ParseIndexTime(R.Text(7).value_or("")).value_or(0);
        if (!ReachesWindow(Choice, E.Earliest, E.Latest, E.SampleRate)) return true;
        E.Rows = R.Integer(8);
        E.Spans = R.Integer(9);
        E.Updated = ParseIndexTime(R.Text(10).value_or("")).value_or(0);
        return Each(E);
      });
}

void IndexReader::Rows(const Selection& Choice, const std::function<bool(const IndexRow&)>& Each,
                       RowParts Parts) {
  std::vector<Value> Parameters;
  std::string Where = LiteralCodes(Choice.Streams, Parameters);
  // Example: for a window starting 10:00, a row whose last sample is at 09:30 with a one-hour
  // period reaches 10:30. The SQL bound of endtime at or after 09:00 keeps it, and ReachesWindow
  // then decides exactly.
  if (Choice.Window) {
    // Text of one form compares as the times do (SQLite); PostgreSQL
    // compares its times.
    Parameters.push_back(IndexTimeText(Choice.Window->End));
    Where += std::string(Where.empty() ? "" : " AND ") + "starttime<$" +
             std::to_string(Parameters.size());
    Parameters.push_back(IndexTimeText(Choice.Window->Start - kSlowestPeriod));
    Where += " AND endtime>=$" + std::to_string(Parameters.size());
  }
  const Engine Kind = Db_->Kind();
  const std::string Columns =
      Parts == RowParts::Whole
          ? RowColumns(Kind)
          // The columns of a whole row, those not wanted left empty.
          : "network,station,location,channel,quality," + TimeColumnSql(Kind, "starttime") + "," +
                TimeColumnSql(Kind, "endtime") + "," +
                (Kind == Engine::Sqlite ? "samplerate" : "samplerate::text") +
                ",NULL,0,0,NULL,NULL," +
                (Kind == Engine::Sqlite ? "timespans" : "timespans::text") + ",NULL,NULL,NULL";
  Db_->Run("SELECT " + Columns + " FROM tsindex" +
               (Where.empty() ? std::string() : " WHERE " + Where) +
               // Rows of one start in any order for a coverage: the index's
               // own order, without a sort.
               (Parts == RowParts::Whole
                    ? " ORDER BY network,station,location,channel,starttime,quality,filename,"
                      "byteoffset"
                    : " ORDER BY network,station,location,channel,starttime,endtime"),
           Parameters, [&](const ResultRow& R) {
             // The codes and quality are checked as text before RowOf, so rows not chosen are
             // never parsed whole.
             if (!Chosen(Choice, R.Text(0).value_or(""), R.Text(1).value_or(""),
                         R.Text(2).value_or(""), R.Text(3).value_or(""), R.Text(4).value_or("")))
               return true;
             const IndexRow Row = RowOf(R);
             // This exact check uses the row's own end and period, refining the coarse SQL bound.
             if (!ReachesWindow(Choice, Row.Start, Row.End, Row.SampleRate)) return true;
             return Each(Row);
           });
}

void IndexReader::Summaries(const std::vector<viewer::StreamPattern>& Streams,
                            const std::function<bool(const StreamSummary&)>& Each) {
  std::vector<Value> Parameters;
  const std::string Where = LiteralCodes(Streams, Parameters);
  const Engine Kind = Db_->Kind();
  Db_->Run("SELECT network,station,location,channel," + TimeColumnSql(Kind, "earliest") + "," +
               TimeColumnSql(Kind, "latest") + "," + TimeColumnSql(Kind, "updated") +
               " FROM tsindex_summary" + (Where.empty() ? std::string() : " WHERE " + Where) +
               " ORDER BY network,station,location,channel",
           Parameters, [&](const ResultRow& R) {
             StreamSummary S;
             ReadCodes(R, S.Network, S.Station, S.Location, S.Channel);
             // The Selection holds only the patterns, with no qualities and no window, so the
             // empty quality passes and only the stream codes decide.
             Selection Choice;
             Choice.Streams = Streams;
             if (!Chosen(Choice, S.Network, S.Station, S.Location, S.Channel, "")) return true;
             S.Earliest = ParseIndexTime(R.Text(4).value_or("")).value_or(0);
             S.Latest = ParseIndexTime(R.Text(5).value_or("")).value_or(0);
             S.Updated = ParseIndexTime(R.Text(6).value_or("")).value_or(0);
             return Each(S);
           });
}

std::optional<Instant> IndexReader::LastUpdate() {
  std::optional<Instant> Last;
  // The maximum over every row is a single row, NULL when the table is empty, which leaves Last
  // empty; the callback stops after it.
  Db_->Run("SELECT " + TimeColumnSql(Db_->Kind(), "max(updated)") + " FROM tsindex", {},
           [&](const ResultRow& R) {
             // An unparsable time also leaves nothing.
             if (R.Text(0)) Last = ParseIndexTime(*R.Text(0));
             return false;
           });
  return Last;
}

void IndexReader::Files(const std::function<bool(const IndexedFile&)>& Each) {
  Db_->Run("SELECT filename,size,modtime FROM tsindex_files ORDER BY filename", {},
           [&](const ResultRow& R) {
             // A NULL name reads as empty, and NULL numbers as 0.
             return Each({R.Text(0).value_or(""), R.Integer(1), R.Integer(2)});
           });
}

std::optional<IndexedFile> IndexReader::File(const std::string& FileName) {
  std::optional<IndexedFile> Found;
  // Only the first matching row is taken, since the callback returns false after it.
  Db_->Run("SELECT filename,size,modtime FROM tsindex_files WHERE filename=$1", {FileName},
           [&](const ResultRow& R) {
             Found = IndexedFile{R.Text(0).value_or(""), R.Integer(1), R.Integer(2)};
             return false;
           });
  return Found;
}

int64_t IndexReader::PendingFiles() {
  int64_t Count = 0;
  // DISTINCT counts each file once, however many pending rows name it.
  Db_->Run("SELECT count(DISTINCT filename) FROM tsindex_pending", {}, [&](const ResultRow& R) {
    Count = R.Integer(0);
    return false;
  });
  return Count;
}

}  // namespace tsindex
