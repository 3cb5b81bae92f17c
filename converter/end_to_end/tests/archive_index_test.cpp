// The archive's time series index after every kind of run: one run, runs per
// file in random order (merges) and in time order (appends), parallel jobs,
// runs killed at random moments between a day file and its rows, in SQLite
// and in a PostgreSQL server the test starts; an index that cannot be kept;
// and the index read by a reader other than ours (the queries of ObsPy's
// TSIndex client, in Python) against the day files read with libmseed.
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "archive_fixture.h"
#include "testsupport/files.h"
#include "testsupport/mseed_reader.h"
#include "testsupport/recordings.h"

namespace drumlin {
namespace {

namespace fs = std::filesystem;
using namespace test;

std::string Quoted(const std::string& Text) { return ShellQuoted(Text); }

// The rows' file names and hashes as the sqlite3 program reads them, against
// the MD5 of each day file's bytes as md5sum gives it: a sorted day file is
// one row, its hash that of the whole file.
void ExpectHashesOfTheDayFiles(const ScratchDirectory& Work) {
  const ProgramRun Rows = RunShell(
      "sqlite3 arch/timeseries.sqlite 'select filename, hash, byteoffset, bytes from tsindex "
      "order by filename'",
      Work.Path());
  ASSERT_EQ(Rows.Status, 0) << Rows.Errors;
  const auto Files = Tree(Work.File("arch"));
  ASSERT_EQ(Rows.Lines.size(), Files.size()) << Rows.Output;
  for (const std::string& Line : Rows.Lines) {
    const std::string Name = Line.substr(0, Line.find('|'));
    const ProgramRun Sum = RunShell("md5sum " + Quoted("arch/" + Name), Work.Path());
    ASSERT_EQ(Sum.Status, 0);
    EXPECT_EQ(Line, Name + "|" + Sum.Output.substr(0, 32) + "|0|" +
                        std::to_string(Files.at(Name).size()));
  }
}

// One run, runs per file in random order, runs per file in time order: the
// index describes the day files exactly.
TEST(ArchiveIndex, IsExactAfterEveryKindOfRun) {
  const std::vector<std::string> Names = TheRecordings().Names();
  std::vector<std::vector<std::string>> Orders = {Names};
  std::mt19937 Random(20240501);
  for (int I = 0; I < 3; ++I) {
    std::vector<std::string> Shuffled = Names;
    std::shuffle(Shuffled.begin(), Shuffled.end(), Random);
    Orders.push_back(Shuffled);
  }
  // In time order, one run per hour: every run appends.
  Orders.push_back({"DM01_2130.YCF", "DM01_2230.YCF", "DM01_2330.YCF", "DM02_2330.YCF",
                    "DM01_0030.YCF", "DM02_0030.YCF"});
  for (std::size_t O = 0; O < Orders.size(); ++O) {
    ScratchDirectory Work;
    TheRecordings().WriteTo(Work);
    if (O == 0) {
      ASSERT_EQ(Ingest(Work, Names).Status, 0);
    } else {
      for (const std::string& Name : Orders[O]) ASSERT_EQ(Ingest(Work, {Name}).Status, 0);
    }
    EXPECT_TRUE(Tree(Work.File("arch")) == ReferenceArchive()) << "order " << O;
    EXPECT_EQ(IndexDifferences(Work), "") << "order " << O;
    ExpectHashesOfTheDayFiles(Work);
    // Converting everything again changes no row.
    const ProgramRun Before =
        RunShell("sqlite3 arch/timeseries.sqlite 'select * from tsindex'", Work.Path());
    ASSERT_EQ(Ingest(Work, Names).Status, 0);
    EXPECT_EQ(
        RunShell("sqlite3 arch/timeseries.sqlite 'select * from tsindex'", Work.Path()).Output,
        Before.Output);
  }
}

// A long run of new day files: their rows are computed ahead from the
// records staged for them while the run goes on, a few megabytes at a time,
// and continued at the commit; a day file that is there already takes its
// staged records by a merge. Rows and hashes as the day files give them.
TEST(ArchiveIndex, RowsOfNewDayFilesComputedWhileTheirRecordsAreStagedAreExact) {
  ScratchDirectory Work;
  fs::create_directories(Work.File("in"));
  std::vector<std::string> Hours;
  for (int Hour = 0; Hour < 36; ++Hour) {
    const std::string Name = "h" + std::to_string(10 + Hour) + ".YCF";
    WriteWholeFile(Work.File("in/" + Name),
                   HourFile("DM01", May(1 + (12 + Hour) / 24, (12 + Hour) % 24, 0),
                            static_cast<uint32_t>(Hour)));
    Hours.push_back(Name);
  }
  ASSERT_EQ(Ingest(Work, {"h15.YCF"}).Status, 0);
  const ProgramRun Run = Ingest(Work, Hours);
  ASSERT_EQ(Run.Status, 0) << Run.Errors;
  EXPECT_EQ(LinesStarting(Run, "Archived").size(), 6u) << Run.Output;
  EXPECT_EQ(IndexDifferences(Work), "");
  ExpectHashesOfTheDayFiles(Work);
}

// Killed at random moments, many times, between a day file and its rows or
// anywhere else: what the kill left is seen as pending or stale, and the
// next run, or msd_index, makes the index exact again.
TEST(ArchiveIndex, KilledAtRandomMomentsTheNextRunRedoesTheRows) {
  const std::vector<std::string> Names = TheRecordings().Names();
  std::mt19937 Random(17);
  for (int Round = 0; Round < 24; ++Round) {
    ScratchDirectory Work;
    TheRecordings().WriteTo(Work);
    // Later hours first, so that the killed run merges and appends.
    ASSERT_EQ(Ingest(Work, {"DM01_2330.YCF", "DM02_0030.YCF"}).Status, 0);
    std::vector<std::string> Rest = {"DM01_2130.YCF", "DM01_0030.YCF", "DM02_2330.YCF",
                                     "DM01_2230.YCF"};
    std::shuffle(Rest.begin(), Rest.end(), Random);
    const pid_t Child = StartDrumlin(Work.Path(), IngestArguments(Rest));
    std::this_thread::sleep_for(std::chrono::microseconds(Random() % 60000));
    ::kill(Child, SIGKILL);
    ::waitpid(Child, nullptr, 0);
    if (Round % 2 == 0) {
      // The next run, whatever it changes.
      ASSERT_EQ(Ingest(Work, {"DM01_2330.YCF"}).Status, 0);
    } else {
      const ProgramRun Update = RunShell(Quoted(MSD_INDEX_PROGRAM) + " -q arch", Work.Path());
      EXPECT_EQ(Update.Status, 0) << Update.Errors;
    }
    EXPECT_EQ(IndexDifferences(Work), "") << "round " << Round;
    ASSERT_EQ(Ingest(Work, Names).Status, 0);
    EXPECT_TRUE(Tree(Work.File("arch")) == ReferenceArchive()) << "round " << Round;
    EXPECT_EQ(IndexDifferences(Work), "") << "round " << Round;
  }
}

// A day file that a killed run changed after marking it pending, before its
// rows were written, is read again by the next run, whatever that run
// changes; without the mark, msd_index finds it by its size and time.
TEST(ArchiveIndex, ADayFileLeftPendingByAKilledRunIsRedoneByTheNextRun) {
  for (const bool Marked : {true, false}) {
    ScratchDirectory Work;
    TheRecordings().WriteTo(Work);
    ASSERT_EQ(Ingest(Work, {"DM01_2130.YCF", "DM01_2230.YCF"}).Status, 0);
    const std::string Day = "2024/XX/DM01/HHZ.D/XX.DM01..HHZ.D.2024.122";
    // As a run killed after it changed the day file: its last record gone
    // (a shorter day file, as an earlier run left it), the mark of a
    // process of this machine that no longer lives (no process has the
    // number 4194304).
    fs::resize_file(Work.File("arch/" + Day), fs::file_size(Work.File("arch/" + Day)) - kRecord);
    if (Marked) {
      ASSERT_EQ(RunShell("sqlite3 arch/timeseries.sqlite \"insert into tsindex_pending values ('" +
                             Day + "', '$(hostname):4194304:1', '2024-05-01T00:00:00.000000')\"",
                         Work.Path())
                    .Status,
                0);
    }
    EXPECT_NE(IndexDifferences(Work), "");
    ASSERT_EQ(Ingest(Work, {"DM02_0030.YCF"}).Status, 0);
    if (Marked) {
      EXPECT_EQ(IndexDifferences(Work), "");
    } else {
      EXPECT_NE(IndexDifferences(Work).find(Day + ": its size or modification time differs"),
                std::string::npos);
      ASSERT_EQ(RunShell(Quoted(MSD_INDEX_PROGRAM) + " -q arch", Work.Path()).Status, 0);
      EXPECT_EQ(IndexDifferences(Work), "");
    }
  }
}

// An index that cannot be kept: the day files are archived all the same,
// one line names the index and what is wrong, the run exits 1; msd_index
// --rebuild makes it anew.
TEST(ArchiveIndex, AnIndexThatCannotBeKeptIsToldAndTheDayFilesStillArchived) {
  const bool Root = ::geteuid() == 0;
  const struct {
    const char* What;
    const char* Make;  // a shell command in the work folder
    const char* Told;
  } Cases[] = {
      {"not a database", "printf 'not an index at all%.0s' $(seq 1 400) > arch/timeseries.sqlite",
       "file is not a database"},
      {"a foreign database", "sqlite3 arch/timeseries.sqlite 'create table stations (code text)'",
       "holds other tables (stations)"},
      {"a tsindex of other columns",
       "sqlite3 arch/timeseries.sqlite 'create table tsindex (network text, file text)'",
       "not that of a time series index"},
      {"read-only",
       "sqlite3 arch/timeseries.sqlite 'select 1' && chmod 0444 arch/timeseries.sqlite",
       "readonly"},
  };
  for (const auto& C : Cases) {
    ScratchDirectory Work;
    TheRecordings().WriteTo(Work);
    ASSERT_EQ(Ingest(Work, {"DM01_2130.YCF"}).Status, 0);
    fs::remove(Work.File("arch/timeseries.sqlite"));
    fs::remove(Work.File("arch/timeseries.sqlite-wal"));
    fs::remove(Work.File("arch/timeseries.sqlite-shm"));
    ASSERT_EQ(RunShell(C.Make, Work.Path()).Status, 0) << C.What;
    std::string Run = Quoted(DrumlinProgram()) + " in/DM01_2230.YCF /sds:arch /streams /net:XX";
    if (std::string(C.What) == "read-only" && Root) {
      // Root writes any file: the run is another user's, whose archive it
      // is, but whose index is root's and read-only.
      RunShell(
          "chmod -R a+rwX . && chown -R 4711:4712 arch && chown 0:0 arch/timeseries.sqlite && "
          "chmod 0444 arch/timeseries.sqlite && chmod a+rx " +
              Quoted(Work.Path()),
          Work.Path());
      if (RunShell("setpriv --reuid=4711 --regid=4712 --clear-groups true", "/").Status != 0)
        continue;
      Run = "setpriv --reuid=4711 --regid=4712 --clear-groups " + Run;
    }
    const ProgramRun R = RunShell(Run, Work.Path());
    EXPECT_EQ(R.Status, 1) << C.What << "\n" << R.Errors;
    std::istringstream Lines(R.Errors);
    std::string Line;
    int Count = 0;
    while (std::getline(Lines, Line)) {
      ++Count;
      EXPECT_NE(Line.find("arch/timeseries.sqlite"), std::string::npos) << C.What << ": " << Line;
      EXPECT_NE(Line.find(C.Told), std::string::npos) << C.What << ": " << Line;
    }
    EXPECT_EQ(Count, 1) << C.What << ":\n" << R.Errors;
    EXPECT_EQ(LinesStarting(R, "Archived ").size(), 3u) << C.What;
    CheckedArchive(Work);
    if (std::string(C.What) == "read-only") continue;
    const ProgramRun Rebuild =
        RunShell(Quoted(MSD_INDEX_PROGRAM) + " -q --rebuild arch", Work.Path());
    EXPECT_EQ(Rebuild.Status, 0) << Rebuild.Errors;
    EXPECT_EQ(IndexDifferences(Work), "") << C.What;
  }
}

// The spans of the records of the day files of the streams Pattern matches,
// as libmseed reads them, merged where a record begins within half a sample
// of the end of the one before, clipped to [From, To): "NET.STA.LOC.CHA
// START END" lines as the Python reader prints them.
std::string SpansOfTheDayFiles(const std::string& Archive, const char* const (&Pattern)[4],
                               int64_t From, int64_t To) {
  std::map<std::string, std::vector<std::pair<int64_t, int64_t>>> Spans;
  for (const auto& [Relative, Bytes] : Tree(Archive)) {
    for (const DecodedRecord& R : ReadMseedFile(Archive + "/" + Relative).Records) {
      if (::fnmatch(Pattern[0], R.Network.c_str(), 0) != 0 ||
          ::fnmatch(Pattern[1], R.Station.c_str(), 0) != 0 ||
          ::fnmatch(Pattern[2], R.Location.c_str(), 0) != 0 ||
          ::fnmatch(Pattern[3], R.Channel.c_str(), 0) != 0)
        continue;
      const int64_t Period = std::llround(1e6 / R.SampleRate);
      auto& List = Spans[R.Network + "." + R.Station + "." + R.Location + "." + R.Channel];
      const int64_t Start = R.StartHpTime, End = R.StartHpTime + R.SampleCount * Period;
      if (!List.empty() && Start - List.back().second <= Period / 2)
        List.back().second = std::max(List.back().second, End);
      else
        List.push_back({Start, End});
    }
  }
  std::string Lines;
  for (const auto& [Id, List] : Spans)
    for (const auto& [Start, End] : List) {
      const int64_t S = std::max(Start, From), E = std::min(End, To);
      if (S >= E) continue;
      char Line[128];
      std::snprintf(Line, sizeof Line, "%s %lld.%06lld %lld.%06lld\n", Id.c_str(),
                    static_cast<long long>(S / 1000000), static_cast<long long>(S % 1000000),
                    static_cast<long long>(E / 1000000), static_cast<long long>(E % 1000000));
      Lines += Line;
    }
  return Lines;
}

// The queries of ObsPy's TSIndex client, made by Python's sqlite3 over our
// index, find the spans that libmseed finds in the day files, for several
// windows and patterns; every row's bytes have its hash.
TEST(ArchiveIndex, TheFieldsClientQueriesFindWhatTheDayFilesHold) {
  ScratchDirectory Work;
  TheRecordings().WriteTo(Work);
  for (const std::string& Name : TheRecordings().Names()) ASSERT_EQ(Ingest(Work, {Name}).Status, 0);
  const struct {
    const char* Pattern[4];
    int StartDay, StartHour, StartMinute, EndDay, EndHour, EndMinute;  // days of the year
  } Windows[] = {
      {{"XX", "DM01", "", "HHZ"}, 122, 22, 40, 122, 23, 0},  // the gap
      {{"XX", "DM0?", "", "HH*"}, 122, 23, 50, 123, 0, 10},  // across midnight
      {{"XX", "*", "*", "HHN"}, 121, 0, 0, 124, 0, 0},       // everything
      {{"XX", "DM02", "", "HHE"}, 122, 21, 0, 122, 23, 40},  // before a stream begins
  };
  for (const auto& W : Windows) {
    const int64_t From = HpTimeOf(2024, W.StartDay, W.StartHour, W.StartMinute, 0, 0);
    const int64_t To = HpTimeOf(2024, W.EndDay, W.EndHour, W.EndMinute, 0, 0);
    const ProgramRun Query = RunShell(
        "python3 " + Quoted(TSINDEX_CLIENT_QUERY) + " arch/timeseries.sqlite arch " +
            Quoted(W.Pattern[0]) + " " + Quoted(W.Pattern[1]) + " " + Quoted(W.Pattern[2]) + " " +
            Quoted(W.Pattern[3]) + " " + HpTimeText(From) + " " + HpTimeText(To),
        Work.Path());
    ASSERT_EQ(Query.Status, 0) << Query.Errors;
    const std::string Expected = SpansOfTheDayFiles(Work.File("arch"), W.Pattern, From, To);
    EXPECT_FALSE(Expected.empty());
    EXPECT_EQ(Query.Output, Expected) << HpTimeText(From);
  }
}

// A PostgreSQL server of Debian's package, started for the test in a
// folder of its own (as an unprivileged user where the test runs as root).
class PostgresServer {
 public:
  PostgresServer() {
    char Template[] = "/tmp/seismo-pg-XXXXXX";
    if (!::mkdtemp(Template)) return;
    Folder_ = Template;
    ::chmod(Folder_.c_str(), 0755);
    const ProgramRun Start =
        RunShell("bash " + Quoted(POSTGRES_SERVER_SCRIPT) + " start " + Quoted(Folder_), "/");
    if (Start.Status == 0 && !Start.Lines.empty())
      Uri_ = Start.Lines.back();
    else
      Problem_ = Start.Errors;
  }
  ~PostgresServer() {
    if (Folder_.empty()) return;
    RunShell("bash " + Quoted(POSTGRES_SERVER_SCRIPT) + " stop " + Quoted(Folder_), "/");
    std::error_code Ignored;
    fs::remove_all(Folder_, Ignored);
  }
  const std::string& Uri() const { return Uri_; }
  const std::string& Problem() const { return Problem_; }

 private:
  std::string Folder_, Uri_, Problem_;
};

// Jobs at once (one per file and one over all of them), and runs killed at
// random moments, with the index in PostgreSQL: no job loses another's
// rows, and the next run redoes what a killed one left.
TEST(ArchiveIndex, InPostgresqlParallelJobsAndKilledRunsKeepItExact) {
  const PostgresServer Server;
  if (Server.Uri().empty())
    GTEST_SKIP() << "no PostgreSQL server can start here: " << Server.Problem();
  const std::vector<std::string> Names = TheRecordings().Names();
  std::vector<std::string> Switches = kArchiveSwitches;
  Switches.push_back("/index:" + Server.Uri());
  std::mt19937 Random(5);
  for (int Round = 0; Round < 6; ++Round) {
    ScratchDirectory Work;
    TheRecordings().WriteTo(Work);
    // Each round an archive of its own in the one database: emptied first.
    ASSERT_EQ(RunShell("mkdir arch && " + Quoted(MSD_INDEX_PROGRAM) + " -q --rebuild --index " +
                           Quoted(Server.Uri()) + " arch",
                       Work.Path())
                  .Status,
              0);
    if (Round < 3) {
      std::vector<pid_t> Jobs;
      for (const std::string& Name : Names)
        Jobs.push_back(StartDrumlin(Work.Path(), IngestArguments({Name}, Switches)));
      Jobs.push_back(StartDrumlin(Work.Path(), IngestArguments({"*.YCF"}, Switches)));
      for (const pid_t Job : Jobs) {
        int Status = 0;
        ::waitpid(Job, &Status, 0);
        EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
      }
    } else {
      ASSERT_EQ(Ingest(Work, {"DM01_2330.YCF"}, Switches).Status, 0);
      const pid_t Child = StartDrumlin(Work.Path(), IngestArguments(Names, Switches));
      std::this_thread::sleep_for(std::chrono::microseconds(Random() % 80000));
      ::kill(Child, SIGKILL);
      ::waitpid(Child, nullptr, 0);
      ASSERT_EQ(Ingest(Work, Names, Switches).Status, 0);
    }
    EXPECT_TRUE(Tree(Work.File("arch")) == ReferenceArchive()) << "round " << Round;
    EXPECT_FALSE(fs::exists(Work.File("arch/timeseries.sqlite")));
    EXPECT_EQ(IndexDifferences(Work, Server.Uri()), "") << "round " << Round;
  }
}

}  // namespace
}  // namespace drumlin
