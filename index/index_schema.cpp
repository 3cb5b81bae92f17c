/*
 * Checks that a database holds a time series index, or creates the missing tables, and builds the
 * SQL and the reading of tsindex rows for SQLite or PostgreSQL. PrepareSchema asks LookAt for the
 * table names and tsindex columns, compares them with kTsindexColumns and kOurTables, and only
 * then runs one engine's CREATE statements in a single write. RowColumns selects values that come
 * back as text in the same forms from either engine, and RowOf reads them by position, so the two
 * must keep the same column order.
 */
#include "index/index_schema.h"

#include <cstdlib>
#include <set>
#include <vector>

namespace tsindex {

namespace {

// The tsindex columns in table order, as LookAt must report them. PrepareSchema compares the whole
// list, so one column more, one fewer or one moved makes the table foreign; PostgreSQL's id column
// is dropped before the comparison.
const std::vector<std::string> kTsindexColumns = {
    "network",   "station",    "location", "channel",     "quality", "version", "starttime",
    "endtime",   "samplerate", "filename", "byteoffset",  "bytes",   "hash",    "timeindex",
    "timespans", "timerates",  "format",   "filemodtime", "updated", "scanned"};

// Every statement uses IF NOT EXISTS, so running the whole list over a partial schema adds only
// what is missing and leaves existing tables and rows alone.
const char* const kSqliteTables[] = {
    "CREATE TABLE IF NOT EXISTS tsindex (network TEXT,station TEXT,location TEXT,channel "
    "TEXT,quality TEXT,version INTEGER,starttime TEXT,endtime TEXT,samplerate REAL,filename "
    "TEXT,byteoffset INTEGER,bytes INTEGER,hash TEXT,timeindex TEXT,timespans TEXT,timerates "
    "TEXT,format TEXT,filemodtime TEXT,updated TEXT,scanned TEXT)",
    "CREATE INDEX IF NOT EXISTS tsindex_nslcse_idx ON tsindex "
    "(network,station,location,channel,starttime,endtime)",
    "CREATE INDEX IF NOT EXISTS tsindex_filename_idx ON tsindex (filename)",
    "CREATE INDEX IF NOT EXISTS tsindex_updated_idx ON tsindex (updated)",
    "CREATE TABLE IF NOT EXISTS tsindex_summary (network TEXT,station TEXT,location TEXT,channel "
    "TEXT,earliest TEXT,latest TEXT,updated TEXT)",
    "CREATE INDEX IF NOT EXISTS tsindex_summary_nslc_idx ON tsindex_summary "
    "(network,station,location,channel)",
    "CREATE TABLE IF NOT EXISTS tsindex_files (filename TEXT PRIMARY KEY,size INTEGER NOT "
    "NULL,modtime INTEGER NOT NULL,inode INTEGER,tail BLOB,checked TEXT)",
    "CREATE TABLE IF NOT EXISTS tsindex_pending (filename TEXT NOT NULL,owner TEXT NOT "
    "NULL,since TEXT,PRIMARY KEY (filename,owner))",
    "CREATE TABLE IF NOT EXISTS tsindex_extents (network TEXT,station TEXT,location "
    "TEXT,channel TEXT,quality TEXT,samplerate REAL,earliest TEXT,latest TEXT,rows "
    "INTEGER,spans INTEGER,updated TEXT,PRIMARY KEY "
    "(network,station,location,channel,quality,samplerate))"};

// The field's indexer's PostgreSQL schema: times with their zone, the time
// index a key-value store, the spans numeric ranges.
const char* const kPostgresTables[] = {
    "CREATE EXTENSION IF NOT EXISTS hstore",
    "CREATE TABLE IF NOT EXISTS tsindex (id bigserial PRIMARY KEY,network text NOT "
    "NULL,station text NOT NULL,location text NOT NULL,channel text NOT NULL,quality "
    "text,version smallint,starttime timestamp with time zone NOT NULL,endtime timestamp with "
    "time zone NOT NULL,samplerate numeric(10,6) NOT NULL,filename text NOT NULL,byteoffset "
    "bigint NOT NULL,bytes bigint NOT NULL,hash text,timeindex hstore,timespans "
    "numrange[],timerates numeric(10,6)[],format text,filemodtime timestamp with time zone NOT "
    "NULL,updated timestamp with time zone NOT NULL DEFAULT NOW(),scanned timestamp with time "
    "zone DEFAULT NOW())",
    "CREATE INDEX IF NOT EXISTS tsindex_nslcse_idx ON tsindex "
    "(network,station,location,channel,starttime,endtime)",
    "CREATE INDEX IF NOT EXISTS tsindex_filename_idx ON tsindex (filename)",
    "CREATE INDEX IF NOT EXISTS tsindex_updated_idx ON tsindex (updated)",
    "CREATE TABLE IF NOT EXISTS tsindex_summary (network text,station text,location "
    "text,channel text,earliest timestamp with time zone,latest timestamp with time "
    "zone,updated timestamp with time zone)",
    "CREATE INDEX IF NOT EXISTS tsindex_summary_nslc_idx ON tsindex_summary "
    "(network,station,location,channel)",
    "CREATE TABLE IF NOT EXISTS tsindex_files (filename text PRIMARY KEY,size bigint NOT "
    "NULL,modtime bigint NOT NULL,inode bigint,tail bytea,checked text)",
    "CREATE TABLE IF NOT EXISTS tsindex_pending (filename text NOT NULL,owner text NOT "
    "NULL,since text,PRIMARY KEY (filename,owner))",
    "CREATE TABLE IF NOT EXISTS tsindex_extents (network text,station text,location "
    "text,channel text,quality text,samplerate double precision,earliest text,latest "
    "text,rows bigint,spans bigint,updated text,PRIMARY KEY "
    "(network,station,location,channel,quality,samplerate))"};

// The tables besides tsindex that a database without tsindex may hold, and that must all exist,
// with tsindex, for the schema to count as complete; an empty database passes and gets every
// table.
const std::set<std::string> kOurTables = {"tsindex_summary", "tsindex_files", "tsindex_pending",
                                          "tsindex_extents"};

// The tables of the database and the columns of its tsindex table.
void LookAt(Database& Db, std::set<std::string>& Tables, std::vector<std::string>& Columns) {
  if (Db.Kind() == Engine::Sqlite) {
    Db.Run("SELECT name FROM sqlite_master WHERE type='table'", {}, [&](const ResultRow& R) {
      Tables.insert(R.Text(0).value_or(""));
      return true;
    });
    if (Tables.count("tsindex"))
      Db.Run("PRAGMA table_info(tsindex)", {}, [&](const ResultRow& R) {
        Columns.push_back(R.Text(1).value_or(""));
        return true;
      });
    return;
  }
  // Only tables of the current schema count, so tables of the same names in other schemas neither
  // satisfy nor fail the check.
  Db.Run("SELECT table_name FROM information_schema.tables WHERE table_schema=current_schema()", {},
         [&](const ResultRow& R) {
           Tables.insert(R.Text(0).value_or(""));
           return true;
         });
  if (Tables.count("tsindex"))
    Db.Run(
        "SELECT column_name FROM information_schema.columns WHERE table_schema=current_schema() "
        "AND table_name='tsindex' ORDER BY ordinal_position",
        {}, [&](const ResultRow& R) {
          // The bigserial id has no counterpart in kTsindexColumns; the other columns keep their
          // ordinal order for the comparison.
          if (R.Text(0) != "id") Columns.push_back(R.Text(0).value_or(""));
          return true;
        });
}

}  // namespace

void PrepareSchema(Database& Db, bool Create) {
  std::set<std::string> Tables;
  std::vector<std::string> Columns;
  try {
    LookAt(Db, Tables, Columns);
  } catch (const IndexError& Error) {
    throw IndexError(Error.what());
  }
  // A tsindex table must match exactly. Without one, any table outside kOurTables marks a foreign
  // database, and nothing is created in it even when Create is set.
  if (Tables.count("tsindex")) {
    if (Columns != kTsindexColumns)
      throw IndexError(Db.Name() + ": its tsindex table is not that of a time series index");
  } else {
    for (const std::string& Table : Tables)
      if (!kOurTables.count(Table))
        throw IndexError(Db.Name() + ": holds other tables (" + Table +
                         ") and no time series index");
  }
  // Only tables are looked at: when tsindex and all four of kOurTables exist, no statement runs,
  // and the indexes are made only in a run that creates some table.
  bool Complete = Tables.count("tsindex") != 0;
  for (const std::string& Table : kOurTables) Complete = Complete && Tables.count(Table) != 0;
  if (Complete) return;
  if (!Create) throw IndexError(Db.Name() + ": is no time series index kept by these tools");
  // One engine's statements run inside one Writing and are committed together after the last of
  // them.
  Database::Writing Making(Db);
  if (Db.Kind() == Engine::Sqlite)
    for (const char* Sql : kSqliteTables) Db.Run(Sql);
  else
    for (const char* Sql : kPostgresTables) Db.Run(Sql);
  Making.Commit();
}

// PostgreSQL's timestamps are turned to UTC and printed with a literal T and six decimals (US is
// microseconds), e.g. 2018-01-01T00:00:00.019500, the form SQLite already stores, so
// ParseIndexTime reads both.
std::string TimeColumnSql(Engine Kind, const std::string& Column) {
  if (Kind == Engine::Sqlite) return Column;
  return "to_char(" + Column + " AT TIME ZONE 'UTC','YYYY-MM-DD\"T\"HH24:MI:SS.US')";
}

std::string SpanCountSql(Engine Kind) {
  // SQLite counts '[' by the length lost when they are removed: "[1:2],[3:4]" has length 11, 9
  // without them, so 2. PostgreSQL's array_length is NULL for an empty or NULL array, which
  // coalesce turns to 0.
  if (Kind == Engine::Sqlite) return "(length(timespans)-length(replace(timespans,'[','')))";
  return "coalesce(array_length(timespans,1),0)";
}

// Seventeen columns, positions 0 to 16 as RowOf reads them; version, timerates and format are not
// selected. PostgreSQL's samplerate, hstore and numrange array are cast to text for RowOf's
// parsers.
std::string RowColumns(Engine Kind) {
  const bool Lite = Kind == Engine::Sqlite;
  return "network,station,location,channel,quality," + TimeColumnSql(Kind, "starttime") + "," +
         TimeColumnSql(Kind, "endtime") + "," + (Lite ? "samplerate" : "samplerate::text") +
         ",filename,byteoffset,bytes,hash," + (Lite ? "timeindex" : "timeindex::text") + "," +
         (Lite ? "timespans" : "timespans::text") + "," + TimeColumnSql(Kind, "filemodtime") + "," +
         TimeColumnSql(Kind, "updated") + "," + TimeColumnSql(Kind, "scanned");
}

void ReadCodes(const ResultRow& R, std::string& Network, std::string& Station,
               std::string& Location, std::string& Channel) {
  Network = R.Text(0).value_or("");
  Station = R.Text(1).value_or("");
  Location = R.Text(2).value_or("");
  Channel = R.Text(3).value_or("");
}

// A NULL or unreadable time becomes 0 and an unreadable time index or span list becomes empty, so
// every result row yields a row rather than an error.
IndexRow RowOf(const ResultRow& R) {
  IndexRow Row;
  ReadCodes(R, Row.Network, Row.Station, Row.Location, Row.Channel);
  Row.Quality = R.Text(4).value_or("");
  Row.Start = ParseIndexTime(R.Text(5).value_or("")).value_or(0);
  Row.End = ParseIndexTime(R.Text(6).value_or("")).value_or(0);
  Row.SampleRate = R.Real(7);
  Row.FileName = R.Text(8).value_or("");
  Row.ByteOffset = R.Integer(9);
  Row.Bytes = R.Integer(10);
  Row.Hash = R.Text(11).value_or("");
  Row.TimeIndex = ParseTimeIndex(R.Text(12).value_or("")).value_or(std::vector<TimeIndexEntry>{});
  Row.TimeSpans = ParseTimeSpans(R.Text(13).value_or("")).value_or(std::vector<Interval>{});
  Row.FileModTime = ParseIndexTime(R.Text(14).value_or("")).value_or(0);
  Row.Updated = ParseIndexTime(R.Text(15).value_or("")).value_or(0);
  Row.Scanned = ParseIndexTime(R.Text(16).value_or("")).value_or(0);
  return Row;
}

}  // namespace tsindex
