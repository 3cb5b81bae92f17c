// The same index in PostgreSQL as in SQLite: the rows of real recordings
// written into a PostgreSQL server of Debian's package that the test starts
// (as an unprivileged user where it runs as root) read back through the one
// reader give the extents, rows, spans, time index and summaries SQLite
// gives. Skipped, saying why, where no server can start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "index/day_file_hold.h"
#include "index/index_reader.h"
#include "index/index_schema.h"
#include "index/index_writer.h"
#include "real_recordings.h"
#include "testsupport/program_run.h"
#include "testsupport/scratch_directory.h"

namespace tsindex {
namespace {

using drumlin::test::RunShell;
using drumlin::test::ShellQuoted;

const std::string kArchive = std::string(REALDATA_DIR) + "/";
const std::vector<std::string> kFiles = {"CH.BALST..LHE.D.2025.314", "gaps.mseed",
                                         "qualityflags.mseed", "Int32-512byte.mseed"};

void Write(std::unique_ptr<Database> Db) {
  IndexWriter Writer(std::move(Db), kArchive);
  PrepareSchema(Writer.Db(), true);
  std::vector<ComputedFile> Computed;
  for (const std::string& Name : kFiles) {
    DayFileHold Hold;
    ASSERT_EQ(Hold.Take(kArchive + Name, true), DayFileHold::Outcome::Held);
    Computed.push_back(Writer.Compute(Name, Hold.Fd(), StampOf(Hold.Info()), -1, nullptr));
  }
  Writer.Write(Computed, std::vector<std::string>{});
}

// Everything the reader gives, as text.
std::string Everything(IndexReader& Reader) {
  std::string Text;
  Reader.Extents({}, [&](const StreamExtent& E) {
    Text += E.StreamId() + " " + E.Quality + " " + std::to_string(E.SampleRate) + " " +
            IndexTimeText(E.Earliest) + " " + IndexTimeText(E.Latest) + " " +
            std::to_string(E.Rows) + " " + std::to_string(E.Spans) + "\n";
    return true;
  });
  Selection Window;
  Window.Window =
      Interval{*viewer::ParseIsoTime("2005-01-01"), *viewer::ParseIsoTime("2026-01-01")};
  Reader.Rows(Window, [&](const IndexRow& R) {
    Text += R.StreamId() + " " + R.FileName + " " + std::to_string(R.ByteOffset) + " " +
            std::to_string(R.Bytes) + " " + R.Hash + " " + TimeIndexText(R.TimeIndex) + " " +
            TimeSpansText(R.TimeSpans) + " " + IndexTimeText(R.Start) + " " + IndexTimeText(R.End) +
            "\n";
    return true;
  });
  Reader.Summaries({}, [&](const StreamSummary& S) {
    Text += S.Network + "." + S.Station + " " + IndexTimeText(S.Earliest) + " " +
            IndexTimeText(S.Latest) + "\n";
    return true;
  });
  return Text;
}

TEST(PostgresIndex, ReadsAsTheSqliteIndexReads) {
  SKIP_WITHOUT_REAL_RECORDINGS();
  char Folder[] = "/tmp/seismo-pg-XXXXXX";
  ASSERT_NE(::mkdtemp(Folder), nullptr);
  ::chmod(Folder, 0755);
  const std::string Script = ShellQuoted(POSTGRES_SERVER_SCRIPT);
  const auto Start = RunShell("bash " + Script + " start " + ShellQuoted(Folder), "/");
  struct Stop {
    std::string Command, Folder;
    ~Stop() {
      RunShell(Command, "/");
      std::error_code Ignored;
      std::filesystem::remove_all(Folder, Ignored);
    }
  } Stopped{"bash " + Script + " stop " + ShellQuoted(Folder), Folder};
  if (Start.Status != 0 || Start.Lines.empty())
    GTEST_SKIP() << "no PostgreSQL server can start here: " << Start.Errors;
  const std::string Uri = Start.Lines.back();
  drumlin::test::ScratchDirectory Scratch;
  Write(OpenSqlite(Scratch.File("timeseries.sqlite"), true));
  Write(OpenPostgres(Uri));
  const std::string FromSqlite = Everything(*IndexReader::Open(Scratch.File("timeseries.sqlite")));
  const std::string FromPostgres = Everything(*IndexReader::Open(Uri));
  EXPECT_FALSE(FromSqlite.empty());
  EXPECT_EQ(FromPostgres, FromSqlite);
  // The field's PostgreSQL forms: times with their zone, spans as ranges.
  const auto Forms = RunShell("psql -At " + ShellQuoted(Uri) +
                                  " -c \"select pg_typeof(starttime), pg_typeof(timespans), "
                                  "pg_typeof(timeindex) from tsindex limit 1\"",
                              "/");
  EXPECT_EQ(Forms.Output, "timestamp with time zone|numrange[]|hstore\n") << Forms.Errors;
}

}  // namespace
}  // namespace tsindex
