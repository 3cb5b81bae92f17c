// msd_index as its manual page promises: the index of an archive written by
// other software (day files of real recordings in records of several
// lengths and encodings), only changed day files read again, files that are
// no miniSEED or cut short named and what can be read indexed, --check
// naming every difference, --streams and --older for monitoring, --rebuild,
// and its exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "real_recordings.h"
#include "testsupport/files.h"
#include "testsupport/program_run.h"
#include "testsupport/scratch_directory.h"

namespace tsindex {
namespace {

namespace fs = std::filesystem;
using drumlin::test::ProgramRun;
using drumlin::test::RunShell;
using drumlin::test::ScratchDirectory;
using drumlin::test::ShellQuoted;

const std::string kReal = std::string(REALDATA_DIR) + "/";

ProgramRun MsdIndex(const std::string& Arguments, const ScratchDirectory& Work) {
  return RunShell(ShellQuoted(MSD_INDEX_PROGRAM) + " " + Arguments, Work.Path());
}

// Real recordings of other writers as day files of an archive (copied into
// the test's folder, where they may be changed): a day file of 1 sample/s
// in Steim-2, 512-byte Steim-1 records with gaps, uncompressed integers.
void MakeArchive(const ScratchDirectory& Work) {
  const struct {
    const char* From;
    const char* To;
  } Files[] = {
      {"CH.BALST..LHE.D.2025.314", "2025/CH/BALST/LHE.D/CH.BALST..LHE.D.2025.314"},
      {"gaps.mseed", "2005/BW/BGLD/EHE.D/BW.BGLD..EHE.D.2005.160"},
      {"Int32-512byte.mseed", "2019/XX/INT/HHZ.D/XX.INT..HHZ.D.2019.001"},
  };
  for (const auto& F : Files) {
    fs::create_directories(fs::path(Work.File("sds/" + std::string(F.To))).parent_path());
    fs::copy_file(kReal + F.From, Work.File("sds/" + std::string(F.To)));
  }
}

TEST(MsdIndex, IndexesAnArchiveOfOtherWritersAndReadsOnlyWhatChanged) {
  SKIP_WITHOUT_REAL_RECORDINGS();
  ScratchDirectory Work;
  MakeArchive(Work);
  const ProgramRun First = MsdIndex("sds", Work);
  ASSERT_EQ(First.Status, 0) << First.Errors;
  EXPECT_EQ(First.Output, "3 day files, 3 read, 0 gone, 0 redone; 3 rows written\n");
  EXPECT_EQ(MsdIndex("--check sds", Work).Status, 0);
  const ProgramRun Rows = RunShell(
      "sqlite3 sds/timeseries.sqlite \"select filename, quality, samplerate, "
      "length(timespans)-length(replace(timespans, '[', '')) from tsindex order by filename\"",
      Work.Path());
  EXPECT_EQ(Rows.Lines,
            (std::vector<std::string>{"2005/BW/BGLD/EHE.D/BW.BGLD..EHE.D.2005.160|D|200.0|4",
                                      "2019/XX/INT/HHZ.D/XX.INT..HHZ.D.2019.001|R|1.0|1",
                                      "2025/CH/BALST/LHE.D/CH.BALST..LHE.D.2025.314|D|1.0|1"}))
      << Rows.Output << Rows.Errors;

  // Again with nothing changed: nothing read. A day file grown and one
  // removed: that one read, the other's rows gone.
  EXPECT_EQ(MsdIndex("sds", Work).Output,
            "3 day files, 0 read, 0 gone, 0 redone; 0 rows written\n");
  fs::remove(Work.File("sds/2019/XX/INT/HHZ.D/XX.INT..HHZ.D.2019.001"));
  const std::string Grown = Work.File("sds/2025/CH/BALST/LHE.D/CH.BALST..LHE.D.2025.314");
  drumlin::test::WriteWholeFile(
      Grown + ".x", drumlin::test::ReadWholeFile(Grown) + drumlin::test::ReadWholeFile(Grown));
  fs::rename(Grown + ".x", Grown);
  const ProgramRun Check = MsdIndex("--check sds", Work);
  EXPECT_EQ(Check.Status, 1);
  EXPECT_EQ(Check.Output,
            "2025/CH/BALST/LHE.D/CH.BALST..LHE.D.2025.314: its size or modification time differs "
            "from the index's\n"
            "2019/XX/INT/HHZ.D/XX.INT..HHZ.D.2019.001: in the index but gone\n");
  EXPECT_EQ(MsdIndex("sds", Work).Output,
            "2 day files, 1 read, 1 gone, 0 redone; 1 rows written\n");
  EXPECT_EQ(MsdIndex("--check sds", Work).Output, "");
  // The day file held twice over: its spans overlap, one row.
  EXPECT_EQ(RunShell("sqlite3 sds/timeseries.sqlite \"select count(*), "
                     "length(timespans)-length(replace(timespans, '[', '')) from tsindex where "
                     "station='BALST'\"",
                     Work.Path())
                .Output,
            "1|2\n");
}

// On a terminal (script(1) gives it one) a progress line counts the day
// files read and is cleared at the end; elsewhere there is none.
TEST(MsdIndex, ShowsItsProgressOnATerminalOnly) {
  SKIP_WITHOUT_REAL_RECORDINGS();
  ScratchDirectory Work;
  MakeArchive(Work);
  if (RunShell("command -v script", "/").Status != 0) GTEST_SKIP() << "no script(1) here";
  const ProgramRun Terminal =
      RunShell("script -qec " + ShellQuoted(ShellQuoted(MSD_INDEX_PROGRAM) + " sds") + " /dev/null",
               Work.Path());
  EXPECT_EQ(Terminal.Status, 0) << Terminal.Errors;
  EXPECT_NE(Terminal.Output.find("\rmsd_index: 3 of 3 day files read"), std::string::npos)
      << Terminal.Output;
  EXPECT_NE(Terminal.Output.find("\r\033[K"), std::string::npos);
  fs::remove(Work.File("sds/timeseries.sqlite"));
  const ProgramRun Plain = MsdIndex("sds", Work);
  EXPECT_EQ(Plain.Errors, "");
}

TEST(MsdIndex, NamesWhatIsNoMiniseedOrCutShortAndIndexesTheRest) {
  SKIP_WITHOUT_REAL_RECORDINGS();
  ScratchDirectory Work;
  fs::create_directories(Work.File("sds/2015/NL/HGN/BHZ.D"));
  fs::copy_file(kReal + "brokenlastrecord.mseed",
                Work.File("sds/2015/NL/HGN/BHZ.D/NL.HGN.00.BHZ.D.2015.001"));
  fs::copy_file(kReal + "not.mseed", Work.File("sds/2015/NL/HGN/BHZ.D/notes"));
  const ProgramRun Run = MsdIndex("sds", Work);
  EXPECT_EQ(Run.Status, 1);
  EXPECT_NE(Run.Errors.find("sds/2015/NL/HGN/BHZ.D/NL.HGN.00.BHZ.D.2015.001: at byte "),
            std::string::npos)
      << Run.Errors;
  EXPECT_NE(Run.Errors.find("sds/2015/NL/HGN/BHZ.D/notes: "), std::string::npos) << Run.Errors;
  EXPECT_EQ(
      RunShell("sqlite3 sds/timeseries.sqlite 'select count(*) from tsindex'", Work.Path()).Output,
      "1\n");
}

TEST(MsdIndex, StreamsAtAGlanceAndAMonitoringCheck) {
  SKIP_WITHOUT_REAL_RECORDINGS();
  ScratchDirectory Work;
  MakeArchive(Work);
  ASSERT_EQ(MsdIndex("-q sds", Work).Status, 0);
  const ProgramRun Streams = MsdIndex("--streams sds", Work);
  ASSERT_EQ(Streams.Status, 0) << Streams.Errors;
  ASSERT_EQ(Streams.Lines.size(), 3u) << Streams.Output;
  EXPECT_EQ(Streams.Lines[0].substr(0, 13), "BW.BGLD..EHE ");
  EXPECT_NE(Streams.Lines[0].find(" gaps 3"), std::string::npos) << Streams.Lines[0];
  EXPECT_NE(Streams.Lines[1].find("CH.BALST..LHE 2025-11-10T"), std::string::npos);
  // Every stream is older than an hour; none older than a thousand years.
  const ProgramRun Old = MsdIndex("--streams --older 60 --select 'CH.*.*.*' sds", Work);
  EXPECT_EQ(Old.Status, 1);
  EXPECT_EQ(Old.Lines.size(), 1u) << Old.Output;
  EXPECT_EQ(MsdIndex("--streams --older 525600000 sds", Work).Status, 0);
  EXPECT_EQ(MsdIndex("--streams --older 525600000 sds", Work).Output, "");
}

TEST(MsdIndex, RebuildsADamagedIndexAndRefusesBadCommandLines) {
  SKIP_WITHOUT_REAL_RECORDINGS();
  ScratchDirectory Work;
  MakeArchive(Work);
  drumlin::test::WriteWholeFile(Work.File("sds/timeseries.sqlite"), std::string(9000, '#'));
  const ProgramRun Damaged = MsdIndex("sds", Work);
  EXPECT_EQ(Damaged.Status, 1);
  EXPECT_NE(Damaged.Errors.find("sds/timeseries.sqlite"), std::string::npos) << Damaged.Errors;
  EXPECT_NE(Damaged.Errors.find("msd_index --rebuild sds"), std::string::npos) << Damaged.Errors;
  EXPECT_EQ(MsdIndex("-q --rebuild sds", Work).Status, 0);
  EXPECT_EQ(MsdIndex("--check sds", Work).Status, 0);
  for (const char* Bad : {"", "--check --rebuild sds", "--older 5 sds", "--streams --older x sds",
                          "--frobnicate sds", "sds other"})
    EXPECT_EQ(MsdIndex(Bad, Work).Status, 2) << Bad;
  EXPECT_EQ(MsdIndex("missing", Work).Status, 1);
}

}  // namespace
}  // namespace tsindex
