// msd_cut on an SDS archive of our own and on files: across midnight,
// across a gap, with wildcards, each record once, the output read back with
// libmseed and compared record for record with the day files; only the
// window's day files opened; nothing selected; an output that cannot be
// written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/sds_day_files.h"
#include "common/stream_codes.h"
#include "common/stream_pattern.h"
#include "mseed_files.h"
#include "testsupport/files.h"
#include "testsupport/scratch_directory.h"

namespace viewer {
namespace {

using drumlin::test::ProgramRun;
using drumlin::test::ReadWholeFile;
using drumlin::test::ScratchDirectory;
using drumlin::test::WriteWholeFile;
using namespace test;

const Instant kHour = 3600 * kMicrosPerSecond;

// Three days (2024-05-01 to 05-03) of XX.DM01..HH[ZNE] and XX.DM02.00.BHZ
// at 1 Hz in 512-byte records, put into the day files of their start days
// (a record across midnight stays in the file of the day it starts); HHZ
// breaks for a minute at 2024-05-02T12:00. Returns the day files' paths.
std::vector<std::string> MakeArchive(const std::string& Archive, const std::string& Work) {
  std::vector<std::string> Files;
  const Instant Start = At(2024, 5, 1);
  const std::vector<std::vector<std::string>> Streams = {
      {"DM01", "", "HHZ"}, {"DM01", "", "HHN"}, {"DM01", "", "HHE"}, {"DM02", "00", "BHZ"}};
  uint32_t Seed = 1;
  for (const auto& S : Streams) {
    const std::string Whole = Work + "/whole.msd";
    std::filesystem::remove(Whole);
    Trace Shape{.Station = S[0], .Location = S[1], .Channel = S[2], .Start = Start, .Rate = 1};
    if (S[2] == "HHZ") {
      AppendRecords(Whole, Shape, Noise(36 * 3600, 800, Seed++));
      Shape.Start = Start + 36 * kHour + 60 * kMicrosPerSecond;
      AppendRecords(Whole, Shape, Noise(36 * 3600 - 60, 800, Seed++));
    } else {
      AppendRecords(Whole, Shape, Noise(72 * 3600, 800, Seed++));
    }
    for (const DecodedRecord& R : DecodeFile(Whole)) {
      int64_t Year;
      int Month, Day;
      CivilFromDays(DayOf(R.Start), Year, Month, Day);
      const int DayOfYear = static_cast<int>(DayOf(R.Start) - DaysFromCivil(Year, 1, 1) + 1);
      const std::string Folder =
          Archive + "/" + std::to_string(Year) + "/XX/" + S[0] + "/" + S[2] + ".D";
      std::filesystem::create_directories(Folder);
      const std::string Path = Folder + "/" + DayFileName("XX", S[0], S[1], S[2], Year, DayOfYear);
      WriteWholeFile(Path + ".part", ReadWholeFile(Path) + R.Bytes);
      std::filesystem::rename(Path + ".part", Path);
      if (std::find(Files.begin(), Files.end(), Path) == Files.end()) Files.push_back(Path);
    }
  }
  std::filesystem::remove(Work + "/whole.msd");
  return Files;
}

// The records msd_cut must write, found independently: every record of the
// files with a sample (start + round(i * 1e6 / rate)) in the window, of a
// chosen stream, once, by stream and start.
std::vector<std::string> Expected(const std::vector<std::string>& Files,
                                  const std::vector<std::string>& Patterns, Interval Window) {
  std::vector<StreamPattern> Chosen;
  for (const std::string& P : Patterns) Chosen.push_back(*StreamPattern::Parse(P));
  std::vector<DecodedRecord> Kept;
  for (const std::string& File : Files)
    for (DecodedRecord& R : DecodeFile(File)) {
      bool Holds = false;
      for (int64_t I = 0; I < R.Count && !Holds; ++I) {
        const Instant T =
            R.Start + static_cast<Instant>(std::llround(static_cast<double>(I) * 1e6 / R.Rate));
        Holds = T >= Window.Start && T < Window.End;
      }
      if (Holds && AnyMatches(Chosen, R.Stream)) Kept.push_back(std::move(R));
    }
  std::sort(Kept.begin(), Kept.end(), [](const DecodedRecord& A, const DecodedRecord& B) {
    if (A.Stream != B.Stream) return StreamOrder(A.Stream, B.Stream);
    return A.Start < B.Start;
  });
  std::vector<std::string> Bytes;
  for (const DecodedRecord& R : Kept)
    if (Bytes.empty() || Bytes.back() != R.Bytes) Bytes.push_back(R.Bytes);
  return Bytes;
}

std::vector<std::string> RecordsOf(const std::string& Path) {
  std::vector<std::string> Bytes;
  for (const DecodedRecord& R : DecodeFile(Path)) Bytes.push_back(R.Bytes);
  return Bytes;
}

ProgramRun Cut(const std::vector<std::string>& Arguments, const std::string& WorkDir) {
  return RunViewer(MSD_CUT_PROGRAM, Arguments, WorkDir);
}

TEST(MsdCut, TakesTheWindowsRecordsOutOfAnArchiveOrFilesEachOnce) {
  ScratchDirectory Work;
  const std::vector<std::string> DayFiles = MakeArchive(Work.File("sds"), Work.Path());
  ASSERT_EQ(DayFiles.size(), 12u);
  const struct {
    const char* What;
    std::vector<std::string> Patterns;
    Interval Window;
    std::vector<std::string> StreamsWithAGap;
  } Cases[] = {
      {"across midnight", {"XX.DM01..HH?"}, {At(2024, 5, 1, 23, 50), At(2024, 5, 2, 0, 10)}, {}},
      {"across a gap",
       {"XX.DM01..HHZ"},
       {At(2024, 5, 2, 11, 55), At(2024, 5, 2, 12, 5)},
       {"XX.DM01..HHZ"}},
      {"wildcards, two choices",
       {"*.*.*.BHZ", "XX.DM01..HHE"},
       {At(2024, 5, 3, 6), At(2024, 5, 3, 6, 30)},
       {}},
      {"every stream", {}, {At(2024, 5, 2, 23, 59, 59), At(2024, 5, 3, 0, 0, 1)}, {}},
  };
  for (const auto& C : Cases) {
    std::vector<std::string> Window = {"--start", IsoTimeText(C.Window.Start), "--end",
                                       IsoTimeText(C.Window.End)};
    for (const std::string& P : C.Patterns) Window.insert(Window.end(), {"--select", P});
    const std::vector<std::string> Want = Expected(DayFiles, C.Patterns, C.Window);
    ASSERT_FALSE(Want.empty()) << C.What;

    std::vector<std::string> FromArchive = {"-o", "archive.msd", "--sds", "sds"};
    FromArchive.insert(FromArchive.end(), Window.begin(), Window.end());
    const ProgramRun Run = Cut(FromArchive, Work.Path());
    ASSERT_EQ(Run.Status, 0) << C.What << ": " << Run.Errors;
    EXPECT_EQ(Run.Errors, "") << C.What;
    EXPECT_EQ(RecordsOf(Work.File("archive.msd")), Want) << C.What;
    // One line per stream, the gaps counted; then the output's line.
    std::vector<std::string> Streams;
    for (const std::string& Line : Run.Lines) {
      if (Line.starts_with("wrote ")) {
        EXPECT_EQ(Line, "wrote archive.msd: " + std::to_string(Want.size()) +
                            (Want.size() == 1 ? " record" : " records"));
        continue;
      }
      const std::string Id = Line.substr(0, Line.find(' '));
      Streams.push_back(Id);
      const bool Gap = std::count(C.StreamsWithAGap.begin(), C.StreamsWithAGap.end(), Id) > 0;
      EXPECT_TRUE(Line.ends_with(Gap ? ", 1 gap" : ", 0 gaps")) << Line;
    }
    EXPECT_TRUE(std::is_sorted(Streams.begin(), Streams.end(), StreamOrder)) << C.What;

    // The same from the archive as a folder, and from its day files each
    // named twice: the same bytes.
    std::vector<std::string> FromFiles = {"-o", "files.msd", "sds"};
    FromFiles.insert(FromFiles.end(), Window.begin(), Window.end());
    ASSERT_EQ(Cut(FromFiles, Work.Path()).Status, 0) << C.What;
    EXPECT_EQ(ReadWholeFile(Work.File("files.msd")), ReadWholeFile(Work.File("archive.msd")));
    std::vector<std::string> Twice = {"-o", "twice.msd"};
    Twice.insert(Twice.end(), Window.begin(), Window.end());
    for (int Round = 0; Round < 2; ++Round)
      Twice.insert(Twice.end(), DayFiles.begin(), DayFiles.end());
    ASSERT_EQ(Cut(Twice, Work.Path()).Status, 0) << C.What;
    EXPECT_EQ(ReadWholeFile(Work.File("twice.msd")), ReadWholeFile(Work.File("archive.msd")));
  }
}

TEST(MsdCut, OpensOnlyTheDayFilesOfTheWindow) {
  ScratchDirectory Work;
  const std::vector<std::string> DayFiles = MakeArchive(Work.File("sds"), Work.Path());
  // Every day file but those of 2024-05-02 (the window's day) and 05-01
  // (the day before) cut short within its first record: reading it would
  // be told.
  for (const std::string& Path : DayFiles)
    if (!Path.ends_with(".2024.122") && !Path.ends_with(".2024.123"))
      WriteWholeFile(Path, ReadWholeFile(Path).substr(0, 100));
  const std::vector<std::string> Window = {
      "--start", "2024-05-02T00:00:00", "--end", "2024-05-02T00:30:00", "--select", "XX.*.*.*"};
  std::vector<std::string> Arguments = {"-o", "cut.msd", "--sds", "sds"};
  Arguments.insert(Arguments.end(), Window.begin(), Window.end());
  const ProgramRun Run = Cut(Arguments, Work.Path());
  EXPECT_EQ(Run.Status, 0) << Run.Errors;
  EXPECT_EQ(Run.Errors, "");
  EXPECT_FALSE(RecordsOf(Work.File("cut.msd")).empty());
  // Read as a folder, every file is opened, and the spoilt ones are told.
  Arguments = {"-o", "cut.msd", "sds"};
  Arguments.insert(Arguments.end(), Window.begin(), Window.end());
  const ProgramRun All = Cut(Arguments, Work.Path());
  EXPECT_EQ(All.Status, 1);
  EXPECT_EQ(std::count(All.Errors.begin(), All.Errors.end(), '\n'), 4) << All.Errors;
}

TEST(MsdCut, WritesNothingWhenNothingIsSelectedOrTheOutputCannotBeWritten) {
  ScratchDirectory Work;
  AppendRecords(Work.File("day.msd"), {.Start = At(2024, 5, 1), .Rate = 1}, Noise(3600, 50, 1));
  WriteWholeFile(Work.File("old.msd"), "an older cut");
  const ProgramRun None = Cut(
      {"-o", "old.msd", "--start", "2024-05-02", "--end", "2024-05-03", "day.msd"}, Work.Path());
  EXPECT_EQ(None.Status, 1);
  EXPECT_NE(None.Errors.find("msd_cut: nothing selected"), std::string::npos) << None.Errors;
  EXPECT_EQ(ReadWholeFile(Work.File("old.msd")), "an older cut");
  const ProgramRun Other = Cut({"-o", "old.msd", "--start", "2024-05-01", "--end", "2024-05-02",
                                "--select", "YY.*.*.*", "day.msd"},
                               Work.Path());
  EXPECT_EQ(Other.Status, 1);
  EXPECT_EQ(ReadWholeFile(Work.File("old.msd")), "an older cut");

  const ProgramRun Nowhere =
      Cut({"-o", "missing/cut.msd", "--start", "2024-05-01", "--end", "2024-05-02", "day.msd"},
          Work.Path());
  EXPECT_EQ(Nowhere.Status, 1);
  EXPECT_NE(Nowhere.Errors.find("msd_cut: cannot write missing/cut.msd: "), std::string::npos)
      << Nowhere.Errors;
  // Nothing left behind: the day file and the older cut only.
  int Entries = 0;
  for (const auto& Entry : std::filesystem::directory_iterator(Work.Path())) {
    (void)Entry;
    ++Entries;
  }
  EXPECT_EQ(Entries, 2);

  for (const std::vector<std::string>& Wrong : std::vector<std::vector<std::string>>{
           {"--start", "2024-05-01", "--end", "2024-05-02", "day.msd"},      // no output
           {"-o", "x.msd", "--start", "2024-05-01", "day.msd"},              // no end
           {"-o", "x.msd", "--start", "2024-05-01", "--end", "2024-05-02"},  // no data
           {"-o", "x.msd", "--start", "2024-05-01", "--end", "2024-05-02", "--sds", "a", "day.msd"},
           {"-o", "x.msd", "--start", "2024-05-01", "--end", "2024-05-02", "--select", "XX",
            "day.msd"}}) {
    const ProgramRun Usage = Cut(Wrong, Work.Path());
    EXPECT_EQ(Usage.Status, 2) << Usage.Errors;
    EXPECT_NE(Usage.Errors.find("--help"), std::string::npos) << Usage.Errors;
  }
  EXPECT_TRUE(Cut({"--help"}, Work.Path()).Output.starts_with("usage: msd_cut"));
}

// With the archive's index up to date, msd_cut reads the day files the
// index chooses, from the offsets of its time index, and cuts the records
// it cuts without it; with the index out of date it says so once and
// reads the day files as without one.
TEST(MsdCut, ThroughTheArchivesIndexCutsTheSameRecords) {
  ScratchDirectory Work;
  const std::vector<std::string> Files = MakeArchive(Work.File("sds"), Work.Path());
  const ProgramRun Index = RunViewer(MSD_INDEX_PROGRAM, {"-q", "sds"}, Work.Path());
  ASSERT_EQ(Index.Status, 0) << Index.Errors;
  const struct {
    std::vector<std::string> Patterns;
    const char* Start;
    const char* End;
  } Windows[] = {
      {{"XX.DM01..HHZ"}, "2024-05-02T11:58:00", "2024-05-02T12:03:00"},  // the break
      {{"XX.*.*.*"}, "2024-05-01T23:50:00", "2024-05-02T00:10:00"},      // midnight
      {{"XX.DM0?.*.?HZ"}, "2024-05-03T20:00:00", "2024-05-04T00:00:00"},
  };
  for (const auto& W : Windows) {
    std::vector<std::string> Arguments = {"-o",      "out.msd", "--sds", "sds",
                                          "--start", W.Start,   "--end", W.End};
    for (const std::string& P : W.Patterns) Arguments.insert(Arguments.end(), {"--select", P});
    const ProgramRun Run = Cut(Arguments, Work.Path());
    ASSERT_EQ(Run.Status, 0) << Run.Errors;
    EXPECT_EQ(Run.Errors, "");
    EXPECT_EQ(RecordsOf(Work.File("out.msd")),
              Expected(Files, W.Patterns, {*ParseIsoTime(W.Start), *ParseIsoTime(W.End)}))
        << W.Start;
  }
  // A day file changed behind the index's back: told once, the day files read.
  const std::string Changed = Files.front();
  AppendRecords(Changed,
                {.Station = "DM01", .Channel = "HHZ", .Start = At(2024, 5, 1, 23, 59), .Rate = 1},
                Noise(30, 800, 99));
  const ProgramRun Stale = Cut(
      {"-o", "out.msd", "--sds", "sds", "--start", "2024-05-01T23:00", "--end", "2024-05-02T01:00"},
      Work.Path());
  EXPECT_EQ(Stale.Status, 0) << Stale.Errors;
  EXPECT_NE(Stale.Errors.find("msd_cut: note: the index sds/timeseries.sqlite is not up to date"),
            std::string::npos)
      << Stale.Errors;
  EXPECT_EQ(std::count(Stale.Errors.begin(), Stale.Errors.end(), '\n'), 1) << Stale.Errors;
  EXPECT_EQ(
      RecordsOf(Work.File("out.msd")),
      Expected(Files, {}, {*ParseIsoTime("2024-05-01T23:00"), *ParseIsoTime("2024-05-02T01:00")}));
}

}  // namespace
}  // namespace viewer
