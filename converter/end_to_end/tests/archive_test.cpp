// Ingestion into an SDS archive ("/sds:"), on hourly files of two
// three-component digitisers across midnight, one of them with a gap: the
// archive holds exactly the records of the plain conversion, in the day
// file of its stream and start day, sorted, none twice; whatever the order
// of the inputs (one run, a run per file, parallel jobs), the same bytes,
// every day file written at most once per run; nothing lost where two
// digitisers share codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <random>
#include <thread>

#include "archive_fixture.h"
#include "testsupport/base36.h"
#include "testsupport/files.h"
#include "testsupport/mseed_reader.h"
#include "testsupport/recordings.h"
#include "testsupport/ycf_writer.h"

namespace drumlin {
namespace {

namespace fs = std::filesystem;
using namespace test;

std::vector<std::string> Shuffled(std::vector<std::string> Names, unsigned Seed) {
  std::shuffle(Names.begin(), Names.end(), std::mt19937(Seed));
  return Names;
}

TEST(Archive, HoldsExactlyThePlainRecordsInTheirDayFiles) {
  ScratchDirectory Work;
  TheRecordings().WriteTo(Work);
  const ProgramRun Run = Ingest(Work, TheRecordings().Names());
  ASSERT_EQ(Run.Status, 0) << Run.Errors;
  EXPECT_EQ(Run.Errors, "");
  EXPECT_TRUE(CheckedArchive(Work) == PlainRecords());
  std::set<std::string> Names;
  for (const auto& [Relative, Bytes] : Tree(Work.File("arch"))) Names.insert(Relative);
  std::set<std::string> Expected;
  for (const char* Station : {"DM01", "DM02"})
    for (const char* Channel : {"HHZ", "HHN", "HHE"})
      for (const char* Day : {"122", "123"})
        Expected.insert(std::string("2024/XX/") + Station + "/" + Channel + ".D/XX." + Station +
                        ".." + Channel + ".D.2024." + Day);
  EXPECT_EQ(Names, Expected);
  // A record that starts before midnight and ends after it lies in the file
  // of its start day.
  const DecodedFile Before =
      ReadMseedFile(Work.File("arch/2024/XX/DM01/HHZ.D/XX.DM01..HHZ.D.2024.122"));
  ASSERT_TRUE(Before.Ok);
  const DecodedRecord& Last = Before.Records.back();
  EXPECT_GT(Last.StartHpTime + Last.SampleCount * 10000, HpTimeOf(2024, 123, 0, 0, 0, 0));
  // One line per input after its conversion, what it made for which day
  // files; then one per day file once it holds them.
  EXPECT_EQ(LinesStarting(Run, "Staged ").size(), 6u) << Run.Output;
  EXPECT_NE(std::find(Run.Lines.begin(), Run.Lines.end(),
                      "Staged 288 records for XX.DM01..HHZ.D.2024.122, XX.DM01..HHN.D.2024.122, "
                      "XX.DM01..HHE.D.2024.122; 0 already archived"),
            Run.Lines.end())
      << Run.Output;
  const std::vector<std::string> Archived = LinesStarting(Run, "Archived ");
  ASSERT_EQ(Archived.size(), 12u) << Run.Output;
  EXPECT_EQ(Archived.front(),
            "Archived " +
                std::to_string(Split(ReadWholeFile(Work.File("arch/2024/XX/DM01/HHE.D/"
                                                             "XX.DM01..HHE.D.2024.122")))
                                   .size()) +
                " records in XX.DM01..HHE.D.2024.122 (new day file); 0 already "
                "there");
  // Told after every input's line, when the day files are done.
  EXPECT_GT(std::find(Run.Lines.begin(), Run.Lines.end(), Archived.front()),
            std::find(Run.Lines.begin(), Run.Lines.end(), LinesStarting(Run, "Staged ").back()));
}

// Whatever the order of the inputs, the archive's bytes are those of one
// run in time order: one run over the names in any order, one run per file
// in random order, and three parallel jobs each going through every file
// in an order of its own, one run per file. Converting the same inputs
// again stages nothing and writes nothing.
TEST(Archive, AnyOrderGivesTheSameBytes) {
  const std::vector<std::string> Names = TheRecordings().Names();
  for (const unsigned Seed : {1u, 2u, 3u}) {
    ScratchDirectory Work;
    TheRecordings().WriteTo(Work);
    ASSERT_EQ(Ingest(Work, Shuffled(Names, Seed)).Status, 0);
    EXPECT_TRUE(Tree(Work.File("arch")) == ReferenceArchive()) << "one run, seed " << Seed;
  }
  for (const unsigned Seed : {4u, 5u}) {
    ScratchDirectory Work;
    TheRecordings().WriteTo(Work);
    for (const std::string& Name : Shuffled(Names, Seed)) ASSERT_EQ(Ingest(Work, {Name}).Status, 0);
    EXPECT_TRUE(Tree(Work.File("arch")) == ReferenceArchive()) << "a run per file, seed " << Seed;
    const ProgramRun Again = Ingest(Work, Names);
    EXPECT_EQ(Again.Status, 0) << Again.Errors;
    EXPECT_TRUE(Tree(Work.File("arch")) == ReferenceArchive());
    EXPECT_TRUE(LinesStarting(Again, "Archived ").empty()) << Again.Output;
    for (const std::string& Line : LinesStarting(Again, "Staged "))
      EXPECT_EQ(Line.rfind("Staged 0 records for ", 0), 0u) << Line;
  }
  ScratchDirectory Work;
  TheRecordings().WriteTo(Work);
  std::vector<std::thread> Jobs;
  std::atomic<int> Failed = 0;
  for (const unsigned Seed : {6u, 7u, 8u})
    Jobs.emplace_back([&, Seed] {
      for (const std::string& Name : Shuffled(Names, Seed))
        if (Ingest(Work, {Name}).Status != 0) ++Failed;
    });
  for (std::thread& Job : Jobs) Job.join();
  EXPECT_EQ(Failed, 0);
  EXPECT_TRUE(Tree(Work.File("arch")) == ReferenceArchive()) << "three parallel jobs";
}

// A run writes every day file at most once, however its inputs interleave
// with what the archive holds: here the later hours are archived, and a
// run brings every hour, the earliest last.
TEST(Archive, EveryDayFileOnceARun) {
  ScratchDirectory Work;
  TheRecordings().WriteTo(Work);
  ASSERT_EQ(Ingest(Work, {"DM01_2330.YCF", "DM01_0030.YCF", "DM02_0030.YCF"}).Status, 0);
  std::vector<std::string> Names = TheRecordings().Names();
  std::reverse(Names.begin(), Names.end());
  const ProgramRun Run = Ingest(Work, Names);
  ASSERT_EQ(Run.Status, 0) << Run.Errors;
  std::map<std::string, int> Told;
  for (const std::string& Line : LinesStarting(Run, "Archived ")) {
    const std::size_t In = Line.find(" in ") + 4;
    ++Told[Line.substr(In, Line.find(' ', In) - In)];
  }
  // DM01's May 1, where the earlier hours go before the 23:30 file's; DM02's
  // May 1, new; DM02's May 2, where its 23:30 file's end goes before the
  // 00:30 file. DM01's May 2 holds the run's records already.
  EXPECT_EQ(Told.size(), 9u) << Run.Output;
  for (const auto& [Name, Times] : Told) EXPECT_EQ(Times, 1) << Name;
  EXPECT_EQ(
      std::count_if(Run.Lines.begin(), Run.Lines.end(),
                    [](const std::string& L) { return L.find("(merged)") != std::string::npos; }),
      6)
      << Run.Output;
  EXPECT_TRUE(Tree(Work.File("arch")) == ReferenceArchive());
}

// A recording converted while the digitiser was still writing it, then once
// more when complete: the archive holds what the complete file alone gives.
TEST(Archive, APartialFileThenTheWholeGivesTheWhole) {
  const std::string Whole = TheRecordings().Files.at("DM01_2330.YCF");
  for (const std::size_t Blocks : {std::size_t{1}, std::size_t{200}, std::size_t{541}}) {
    ScratchDirectory Work, Alone, Both;
    for (const ScratchDirectory* W : {&Work, &Alone, &Both}) fs::create_directories(W->File("in"));
    WriteWholeFile(Work.File("in/x.YCF"), Whole.substr(0, Blocks * 1024));
    ASSERT_EQ(Ingest(Work, {"x.YCF"}).Status, 0);
    WriteWholeFile(Work.File("in/x.YCF"), Whole);
    const ProgramRun Run = Ingest(Work, {"x.YCF"});
    ASSERT_EQ(Run.Status, 0) << Run.Errors;
    WriteWholeFile(Alone.File("in/x.YCF"), Whole);
    ASSERT_EQ(Ingest(Alone, {"x.YCF"}).Status, 0);
    EXPECT_TRUE(Tree(Work.File("arch")) == Tree(Alone.File("arch"))) << Blocks << " blocks first";
    EXPECT_TRUE(LinesStarting(Run, "WARNING: records overlap").empty()) << Run.Output;
    // The whole, then the part again; and both in one run.
    WriteWholeFile(Work.File("in/x.YCF"), Whole.substr(0, Blocks * 1024));
    ASSERT_EQ(Ingest(Work, {"x.YCF"}).Status, 0);
    EXPECT_TRUE(Tree(Work.File("arch")) == Tree(Alone.File("arch"))) << Blocks << " blocks after";
    WriteWholeFile(Both.File("in/part.YCF"), Whole.substr(0, Blocks * 1024));
    WriteWholeFile(Both.File("in/whole.YCF"), Whole);
    ASSERT_EQ(Ingest(Both, {"part.YCF", "whole.YCF"}).Status, 0);
    EXPECT_TRUE(Tree(Both.File("arch")) == Tree(Alone.File("arch"))) << Blocks << " in one run";
  }
}

// Records of one stream from two digitisers given the same codes by mistake
// (a site's digitiser swapped, the export parameters not changed), starting
// at the very same instants: every record of both stays, records of one
// start in a fixed order, and the overlaps are told. Ingested again, in
// either order or together, nothing changes.
TEST(Archive, TwoDigitisersWithTheSameCodesKeepEveryRecord) {
  ScratchDirectory Work, Other, Together;
  for (const ScratchDirectory* W : {&Work, &Other, &Together}) {
    fs::create_directories(W->File("in"));
    WriteWholeFile(W->File("in/a.YCF"), HourFile("DM01", May(1, 23, 30), 1));
    WriteWholeFile(W->File("in/b.YCF"), HourFile("DM01", May(1, 23, 30), 2));
  }
  ASSERT_EQ(Ingest(Work, {"a.YCF"}).Status, 0);
  const ProgramRun Run = Ingest(Work, {"b.YCF"});
  ASSERT_EQ(Run.Status, 0) << Run.Errors;
  std::multiset<std::string> Both;
  for (const char* Name : {"a.YCF", "b.YCF"})
    for (std::string& Record : Split(
             ConvertedAlone(ReadWholeFile(Work.File(std::string("in/") + Name)), kArchiveSwitches)))
      Both.insert(Record);
  EXPECT_TRUE(CheckedArchive(Work) == Both);
  // Read back with libmseed: every sample of both digitisers.
  int64_t Samples = 0, Expected = 0;
  for (const auto& [Relative, Bytes] : Tree(Work.File("arch")))
    for (const DecodedRecord& R : ReadMseedFile(Work.File("arch/" + Relative)).Records)
      Samples += static_cast<int64_t>(R.Samples.size());
  for (const std::string& Record : Both)
    Expected += static_cast<int64_t>(static_cast<uint8_t>(Record[30]) << 8 |
                                     static_cast<uint8_t>(Record[31]));
  EXPECT_EQ(Samples, Expected);
  EXPECT_EQ(LinesStarting(Run, "WARNING: records overlap in ").size(), 6u) << Run.Output;

  const auto Archive = Tree(Work.File("arch"));
  ASSERT_EQ(Ingest(Work, {"a.YCF"}).Status, 0);
  ASSERT_EQ(Ingest(Work, {"b.YCF", "a.YCF"}).Status, 0);
  EXPECT_TRUE(Tree(Work.File("arch")) == Archive);
  ASSERT_EQ(Ingest(Other, {"b.YCF"}).Status, 0);
  ASSERT_EQ(Ingest(Other, {"a.YCF"}).Status, 0);
  EXPECT_TRUE(Tree(Other.File("arch")) == Archive) << "the other order";
  ASSERT_EQ(Ingest(Together, {"b.YCF", "a.YCF"}).Status, 0);
  EXPECT_TRUE(Tree(Together.File("arch")) == Archive) << "in one run";
}

// Records of one stream from two digitisers that overlap at other starts:
// both kept, and one line per day file names where the records of the run
// overlap their neighbours, how often, from the first overlap's start to
// the last one's end.
TEST(Archive, OverlapsAreKeptAndTold) {
  ScratchDirectory Work;
  fs::create_directories(Work.File("in"));
  WriteWholeFile(Work.File("in/a.YCF"), HourFile("DM01", May(1, 23, 30), 1));
  WriteWholeFile(Work.File("in/b.YCF"), HourFile("DM01", May(1, 23, 30) + 5 * kUsPerSecond, 2));
  WriteWholeFile(Work.File("site.ini"), "[EXPORTINFO]\nDM01 = NET:XX\n");
  ASSERT_EQ(Ingest(Work, {"a.YCF"}).Status, 0);
  const ProgramRun Run = Ingest(Work, {"b.YCF"}, {"/streams", "/i:site.ini"});
  EXPECT_EQ(Run.Status, 0) << Run.Errors;
  // In each day file, every record that starts before its predecessor
  // ends, as libmseed reads them.
  std::vector<std::string> Expected;
  const auto Clock = [](int64_t HpTime) { return HpTimeText(HpTime).substr(11, 13); };
  for (const char* Channel : {"HHE", "HHN", "HHZ"}) {
    for (const char* Day : {"122", "123"}) {
      const std::string Name = std::string("XX.DM01..") + Channel + ".D.2024." + Day;
      const DecodedFile File =
          ReadMseedFile(Work.File("arch/2024/XX/DM01/" + std::string(Channel) + ".D/" + Name));
      ASSERT_TRUE(File.Ok) << File.Problem;
      int Count = 0;
      int64_t From = 0, To = 0;
      for (std::size_t I = 1; I < File.Records.size(); ++I) {
        const DecodedRecord &A = File.Records[I - 1], &B = File.Records[I];
        const int64_t EndA = A.StartHpTime + A.SampleCount * 10000;
        const int64_t EndB = B.StartHpTime + B.SampleCount * 10000;
        if (B.StartHpTime >= EndA - 5000) continue;
        if (Count++ == 0) From = B.StartHpTime;
        To = std::max(To, std::min(EndA, EndB));
      }
      if (Count == 1)
        Expected.push_back("WARNING: records overlap in " + Name + ": " + Clock(From) + " to " +
                           Clock(To));
      else if (Count > 1)
        Expected.push_back("WARNING: records overlap in " + Name + " at " + std::to_string(Count) +
                           " places from " + Clock(From) + " to " + Clock(To));
    }
  }
  ASSERT_EQ(Expected.size(), 6u);
  EXPECT_EQ(Expected[4],
            "WARNING: records overlap in XX.DM01..HHZ.D.2024.122 at 95 places from "
            "23:30:05.0000 to 00:00:09.3100");
  EXPECT_EQ(LinesStarting(Run, "WARNING: records overlap in "), Expected) << Run.Output;
  std::multiset<std::string> Records;
  for (const char* Name : {"a.YCF", "b.YCF"})
    for (std::string& Record : Split(
             ConvertedAlone(ReadWholeFile(Work.File(std::string("in/") + Name)), kArchiveSwitches)))
      Records.insert(Record);
  EXPECT_TRUE(CheckedArchive(Work) == Records);
}

// Codes that cannot name a day file (no network code, a code that could
// leave the archive's folder or name an odd path) are refused with one line
// naming the input and the stream; nothing is written anywhere, and the
// batch goes on.
TEST(Archive, CodesThatCannotNameAFileAreRefused) {
  const struct {
    std::vector<std::string> Switches;
    std::string Ini;
    std::string Stream;
  } Cases[] = {
      {{"/streams"}, "", ".DM01..HHZ (no network code)"},
      {{"/streams", "/net:.."},
       "",
       "...DM01..HHZ (the network code \"..\" cannot name an archive file)"},
      {{"/streams", "/net:X/"},
       "",
       "X/.DM01..HHZ (the network code \"X/\" cannot name an archive file)"},
      {{"/streams", "/net: X"}, "", "X.DM01..HHZ"},  // a leading blank is padding, not a code
      {{"/streams", "/net:*?"},
       "",
       "*?.DM01..HHZ (the network code \"*?\" cannot name an archive file)"},
      {{"/streams", "/net:XX", "/i:site.ini"},
       "[EXPORTINFO]\nDM01 = STA:../..\n",
       "XX.../....HHZ (the station code \"../..\" cannot name an archive file)"},
      {{"/streams", "/net:XX", "/i:site.ini"},
       "[EXPORTINFO]\nDM01 = LOC:.\n",
       "XX.DM01...HHZ (the location code \".\" cannot name an archive file)"},
  };
  for (const auto& C : Cases) {
    ScratchDirectory Work;
    fs::create_directories(Work.File("in"));
    WriteWholeFile(Work.File("in/a.YCF"), TheRecordings().Files.at("DM01_2130.YCF"));
    WriteWholeFile(Work.File("in/b.YCF"), TheRecordings().Files.at("DM02_2330.YCF"));
    if (!C.Ini.empty()) WriteWholeFile(Work.File("site.ini"), C.Ini);
    fs::create_directories(Work.File("box/arch"));
    const auto Outside = Tree(Work.Path());
    std::vector<std::string> Arguments = {"../in/a.YCF", "/sds:arch"};
    Arguments.insert(Arguments.end(), C.Switches.begin(), C.Switches.end());
    if (!C.Ini.empty()) Arguments.back() = "/i:../site.ini";
    const ProgramRun Run = RunDrumlin(Arguments, Work.File("box"));
    EXPECT_EQ(Run.Status, 0) << Run.Errors;
    const std::string Refused = "ERROR: ../in/a.YCF: stream " + C.Stream +
                                " not archived; give /net: or an export parameters entry";
    if (C.Stream.find('(') == std::string::npos) {
      // Padding blanks are no part of a code: this one is archived.
      EXPECT_TRUE(LinesStarting(Run, "ERROR").empty()) << Run.Output;
      EXPECT_TRUE(fs::exists(Work.File("box/arch/2024/X/DM01/HHZ.D/X.DM01..HHZ.D.2024.122")));
      continue;
    }
    EXPECT_NE(std::find(Run.Lines.begin(), Run.Lines.end(), Refused), Run.Lines.end())
        << Run.Output;
    EXPECT_EQ(LinesStarting(Run, "ERROR").size(), 3u) << Run.Output;  // one line per stream
    EXPECT_TRUE(Tree(Work.Path()) == Outside) << C.Stream;
  }
}

// Memory stays bounded whatever the number of streams and day files: ten
// thousand streams of one block each, every record in a day file of its
// own, archived within 24 MB of address space (16 MB before DRUMLIN mapped
// the index's libraries: SQLite, libmseed and OpenSSL's libcrypto, 8 MB of
// code), and with the archive's index kept (rows written a batch at a
// time) within 32 MB.
TEST(Archive, ManyStreamsInBoundedMemory) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::vector<YcfBlock> Blocks;
  for (uint32_t S = 0; S < 10000; ++S) {
    const std::string Station =
        std::string("S") + kDigits[S / 1296] + kDigits[S / 36 % 36] + kDigits[S % 36];
    YcfHeaderSpec H;
    H.SystemId = 7;
    H.StreamId = Base36Value(Station + "Z2");
    H.Compression = 4;
    std::vector<int32_t> Quiet(1000);
    for (std::size_t I = 0; I < Quiet.size(); ++I) Quiet[I] = static_cast<int32_t>(I % 50);
    SetBlockStart(H, May(1, 12, 0));
    Blocks.push_back(MakeDataBlock(H, Quiet));
  }
  for (const auto& [Index, Limit] : {std::pair{"/index:none", "24576"}, {"", "32768"}}) {
    ScratchDirectory Work;
    WriteYcfFile(Work.File("wide.YCF"), Blocks);
    std::vector<std::string> Arguments = {"wide.YCF", "/sds:arch", "/streams", "/net:XX"};
    if (*Index) Arguments.push_back(Index);
    const ProgramRun Run =
        RunDrumlin(Arguments, Work.Path(), std::string("ulimit -v ") + Limit + " &&");
    ASSERT_EQ(Run.Status, 0) << Run.Errors;
    EXPECT_EQ(LinesStarting(Run, "Staged "),
              std::vector<std::string>{
                  "Staged 10000 records for XX.S000..HHZ.D.2024.122, XX.S001..HHZ.D.2024.122, "
                  "XX.S002..HHZ.D.2024.122 and 9997 more day files; 0 already archived"});
    EXPECT_EQ(LinesStarting(Run, "Archived 1 record in ").size(), 10000u);
    const auto Archive = Tree(Work.File("arch"));
    EXPECT_EQ(Archive.size(), 10000u);
    EXPECT_EQ(Archive.count("2024/XX/S7PR/HHZ.D/XX.S7PR..HHZ.D.2024.122"), 1u);
    for (const auto& [Relative, Bytes] : Archive) ASSERT_EQ(Bytes.size(), kRecord) << Relative;
    if (!*Index) {
      EXPECT_EQ(IndexDifferences(Work), "");
    }
  }
}

}  // namespace
}  // namespace drumlin
