// An input converted while its digitiser was still writing it, then again
// once complete: whatever the cut point and the order, in one run or in
// several, with other inputs between, the archive holds the bytes the
// complete input alone gives. The prefix's conversion ends in a short
// record where its last differences could not share a word as they would
// with those that follow; the complete input's record holds its samples.
// Records that truly differ stay and are told as overlaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "archive_fixture.h"
#include "prefix_cuts.h"
#include "testsupport/base36.h"
#include "testsupport/files.h"
#include "testsupport/mseed_reader.h"
#include "testsupport/recordings.h"
#include "testsupport/ycf_writer.h"

namespace drumlin {
namespace {

namespace fs = std::filesystem;
using namespace test;

constexpr std::size_t kBlock = 1024;

// An hour of DM01 whose prefix of kShortCut blocks ends its HHN stream in a
// short record of two samples inside the complete file's record (found by
// prefix_cut_count): from 23:30 the short record lies 18 minutes after
// midnight; from 23:11:01 it starts just after midnight, the record that
// holds it just before.
constexpr std::size_t kShortCut = 881;
const std::string& Hour() {
  static const std::string Made = HourFile("DM01", May(1, 23, 30), 30);
  return Made;
}
const std::string& HourAcrossMidnight() {
  static const std::string Made = HourFile("DM01", May(1, 23, 11) + 1 * kUsPerSecond, 30);
  return Made;
}

// A record's start in microseconds after midnight of May 2 (before it:
// below 0), and its samples, from its header.
int64_t StartOf(const std::string& Record) {
  const auto Byte = [&](std::size_t At) {
    return static_cast<int64_t>(static_cast<uint8_t>(Record[At]));
  };
  const int64_t Day = Byte(22) << 8 | Byte(23);
  const int64_t Seconds = ((Day - 123) * 24 + Byte(24)) * 3600 + Byte(25) * 60 + Byte(26);
  return Seconds * kUsPerSecond + (Byte(28) << 8 | Byte(29)) * 100;
}
int64_t SamplesOf(const std::string& Record) {
  return static_cast<int64_t>(static_cast<uint8_t>(Record[30])) << 8 |
         static_cast<uint8_t>(Record[31]);
}

std::string Prefix(const std::string& Whole, std::size_t Blocks) {
  return Whole.substr(0, Blocks * kBlock);
}

// The archive one DRUMLIN run over Inputs (name -> bytes) makes alone.
std::map<std::string, std::string> AloneArchive(const std::map<std::string, std::string>& Inputs,
                                                const std::vector<std::string>& Switches) {
  ScratchDirectory Work;
  fs::create_directories(Work.File("in"));
  std::vector<std::string> Names;
  for (const auto& [Name, Bytes] : Inputs) {
    WriteWholeFile(Work.File("in/" + Name), Bytes);
    Names.push_back(Name);
  }
  const ProgramRun Run = Ingest(Work, Names, Switches);
  EXPECT_EQ(Run.Status, 0) << Run.Errors;
  return Tree(Work.File("arch"));
}

// The day files and records of Archive that Reference lacks.
std::multiset<std::string> Beyond(const std::map<std::string, std::string>& Archive,
                                  const std::map<std::string, std::string>& Reference) {
  std::multiset<std::string> Extra;
  for (const auto& [Name, Bytes] : Archive) {
    const auto There = Reference.find(Name);
    const std::vector<std::string> Theirs =
        There == Reference.end() ? std::vector<std::string>() : Split(There->second);
    for (const std::string& Record : Split(Bytes))
      if (std::find(Theirs.begin(), Theirs.end(), Record) == Theirs.end())
        Extra.insert(Name + '\n' + Record);
  }
  return Extra;
}

// Every whole-block prefix of an hour of a three-component digitiser (from
// 23:30, across midnight), archived before or after the complete file in
// runs of their own, leaves the complete file's archive byte for byte, with
// no overlap told. Some of the prefixes end in a short record inside the
// complete file's record, which the archive recognises.
TEST(ArchivePrefixes, EveryCutOfAnHourBeforeOrAfterTheWholeGivesTheWhole) {
  for (const CutOrder Order : {CutOrder::PrefixFirst, CutOrder::WholeFirst}) {
    const CutFigures F = CheckEveryCut(Hour(), kArchiveSwitches, Order);
    const char* Which = Order == CutOrder::PrefixFirst ? "prefix first" : "complete file first";
    EXPECT_EQ(F.Cuts, Hour().size() / kBlock - 1) << Which;
    std::string Failing;
    for (const std::size_t Cut : F.FailedCuts) Failing += " " + std::to_string(Cut);
    EXPECT_EQ(F.Failed, 0u) << Which << ", failing at" << Failing;
    EXPECT_EQ(F.FailedRuns, 0u) << Which;
    EXPECT_EQ(F.OverlapLines, 0u) << Which;
    if (Order == CutOrder::PrefixFirst) {
      EXPECT_GE(F.ShortRecordsInside, 3u);
    }
  }
}

// The cases that matter, each a series of runs (the inputs of each) against
// the archive one run over the complete inputs makes alone, every day file
// read with libmseed, no overlap told.
TEST(ArchivePrefixes, ShortRecordsGoInEveryOrderAndDay) {
  const std::string Other = HourFile("DM02", May(1, 23, 30), 50);
  struct Case {
    const char* Name;
    const std::string& Whole;
    std::vector<std::string> Switches;
    std::vector<std::vector<std::string>> Runs;
  };
  const std::vector<std::string> Steim2 = {"/streams", "/net:XX", "/steim2"};
  const Case Cases[] = {
      {"the prefix, then the complete file", Hour(), kArchiveSwitches, {{"part"}, {"whole"}}},
      {"the complete file, then the prefix", Hour(), kArchiveSwitches, {{"whole"}, {"part"}}},
      {"both in one run", Hour(), kArchiveSwitches, {{"part", "whole"}}},
      {"another digitiser's file between",
       Hour(),
       kArchiveSwitches,
       {{"part"}, {"other"}, {"whole", "other"}}},
      {"across midnight, the prefix first",
       HourAcrossMidnight(),
       kArchiveSwitches,
       {{"part"}, {"whole"}}},
      {"across midnight, the complete file first",
       HourAcrossMidnight(),
       kArchiveSwitches,
       {{"whole"}, {"part"}}},
      {"across midnight, in one run", HourAcrossMidnight(), kArchiveSwitches, {{"whole", "part"}}},
      {"across midnight, Steim-2", HourAcrossMidnight(), Steim2, {{"part"}, {"whole"}}},
      {"across midnight, Steim-2, the complete file first",
       HourAcrossMidnight(),
       Steim2,
       {{"whole"}, {"part"}}},
  };
  for (const Case& C : Cases) {
    const std::map<std::string, std::string> Inputs = {
        {"whole", C.Whole}, {"part", Prefix(C.Whole, kShortCut)}, {"other", Other}};
    std::map<std::string, std::string> Complete = {{"whole", C.Whole}};
    for (const auto& Run : C.Runs)
      for (const std::string& Name : Run)
        if (Name == "other") Complete["other"] = Other;
    ScratchDirectory Work;
    fs::create_directories(Work.File("in"));
    for (const auto& [Name, Bytes] : Inputs) WriteWholeFile(Work.File("in/" + Name), Bytes);
    for (const auto& Names : C.Runs) {
      const ProgramRun Run = Ingest(Work, Names, C.Switches);
      ASSERT_EQ(Run.Status, 0) << C.Name << ": " << Run.Errors;
      EXPECT_TRUE(LinesStarting(Run, "WARNING").empty()) << C.Name << ": " << Run.Output;
    }
    CheckedArchive(Work);
    EXPECT_TRUE(Tree(Work.File("arch")) == AloneArchive(Complete, C.Switches)) << C.Name;
  }
  // The cases hold what they are named for: in Steim-1 the prefix alone
  // ends in a short record of two samples that starts where no record of
  // the complete file's archive starts, in the day file of May 2; for the
  // hour across midnight, inside the last record of May 1.
  const std::string May1 = "2024/XX/DM01/HHN.D/XX.DM01..HHN.D.2024.122";
  const std::string May2 = "2024/XX/DM01/HHN.D/XX.DM01..HHN.D.2024.123";
  for (const std::string* Whole : {&Hour(), &HourAcrossMidnight()}) {
    const auto Reference = AloneArchive({{"whole", *Whole}}, kArchiveSwitches);
    const auto Extra =
        Beyond(AloneArchive({{"part", Prefix(*Whole, kShortCut)}}, kArchiveSwitches), Reference);
    const auto Short = std::find_if(Extra.begin(), Extra.end(), [&](const std::string& E) {
      return E.rfind(May2 + '\n', 0) == 0 && SamplesOf(E.substr(May2.size() + 1)) == 2;
    });
    ASSERT_NE(Short, Extra.end());
    const int64_t Starts = StartOf(Short->substr(May2.size() + 1));
    const std::string LastOfMay1 = Split(Reference.at(May1)).back();
    EXPECT_EQ(Starts < 100 * kUsPerSecond,
              Whole == &HourAcrossMidnight() && StartOf(LastOfMay1) < 0 &&
                  StartOf(LastOfMay1) + SamplesOf(LastOfMay1) * 10000 > Starts);
  }
}

// A day file the run brings no record for is looked at anew where the
// run's records of the day before reach into it: here May 2 holds the
// prefix's short record and the complete file's records, May 1 all but the
// complete file's last record, which the run brings and which holds the
// short record's samples.
TEST(ArchivePrefixes, TheDayFileBesideIsLookedAtAnew) {
  const std::string May1 = "2024/XX/DM01/HHN.D/XX.DM01..HHN.D.2024.122";
  const std::string May2 = "2024/XX/DM01/HHN.D/XX.DM01..HHN.D.2024.123";
  const auto Reference = AloneArchive({{"whole", HourAcrossMidnight()}}, kArchiveSwitches);
  const auto Extra =
      Beyond(AloneArchive({{"part", Prefix(HourAcrossMidnight(), kShortCut)}}, kArchiveSwitches),
             Reference);
  const auto Short = std::find_if(Extra.begin(), Extra.end(), [&](const std::string& E) {
    return E.rfind(May2 + '\n', 0) == 0;
  });
  ASSERT_NE(Short, Extra.end());
  const std::string ShortRecord = Short->substr(May2.size() + 1);
  ScratchDirectory Work;
  for (const auto& [Name, Bytes] : Reference) {
    fs::create_directories(fs::path(Work.File("arch/" + Name)).parent_path());
    std::string Held = Bytes;
    if (Name == May1) Held.resize(Held.size() - kRecord);
    if (Name == May2) {
      ASSERT_LT(StartOf(ShortRecord), StartOf(Held.substr(0, kRecord)));
      Held = ShortRecord + Held;
    }
    WriteWholeFile(Work.File("arch/" + Name), Held);
  }
  fs::create_directories(Work.File("in"));
  WriteWholeFile(Work.File("in/whole"), HourAcrossMidnight());
  const ProgramRun Run = Ingest(Work, {"whole"});
  ASSERT_EQ(Run.Status, 0) << Run.Errors;
  EXPECT_EQ(LinesStarting(Run, "Archived "),
            (std::vector<std::string>{
                "Archived 1 record in XX.DM01..HHN.D.2024.122 (appended); 0 already there",
                "Archived 0 records in XX.DM01..HHN.D.2024.123 (merged), in place of 1 shorter "
                "record; 0 already there"}))
      << Run.Output;
  CheckedArchive(Work);
  EXPECT_TRUE(Tree(Work.File("arch")) == Reference);
}

// A short record whose samples lie across the meeting of two records: of
// the same stream, the same instants and values, each of the two holding
// more samples. It goes once both are there, whichever came first (until
// then it holds samples the archive has nowhere else, and stays): within a
// day, and where the two meet at midnight, so that the short record lies
// in the day file of the first and needs the second, of the next day.
TEST(ArchivePrefixes, AShortRecordAcrossTwoRecordsGoes) {
  std::vector<int32_t> Samples(600);
  for (std::size_t I = 0; I < Samples.size(); ++I)
    Samples[I] = static_cast<int32_t>(I * 7 % 101) - 50;
  const std::vector<std::string> Switches = {"/net:XX"};
  for (const UsTime Start : {May(1, 12, 0), May(2, 0, 0) - 3 * kUsPerSecond}) {
    const auto Stretch = [&](int From, int To) {
      const std::span<const int32_t> Some(Samples.data() + From,
                                          static_cast<std::size_t>(To - From));
      return Bytes(MakeStream({Base36Value("DM01"), Base36Value("DM01Z2"), 100, 0},
                              Start + From / 100 * kUsPerSecond, Some));
    };
    const std::map<std::string, std::string> Inputs = {
        {"a", Stretch(0, 300)}, {"b", Stretch(300, 600)}, {"short", Stretch(200, 400)}};
    const auto Reference = AloneArchive({{"a", Inputs.at("a")}, {"b", Inputs.at("b")}}, Switches);
    std::size_t Records = 0;
    for (const auto& [Name, Bytes] : Reference) Records += Bytes.size() / kRecord;
    ASSERT_EQ(Records, 2u);
    ASSERT_EQ(Reference.size(), Start == May(1, 12, 0) ? 1u : 2u);
    for (const auto& Runs :
         std::vector<std::vector<std::vector<std::string>>>{{{"short"}, {"a", "b"}},
                                                            {{"a"}, {"short"}, {"b"}},
                                                            {{"b"}, {"short"}, {"a"}},
                                                            {{"a", "b"}, {"short"}},
                                                            {{"short", "b", "a"}}}) {
      ScratchDirectory Work;
      fs::create_directories(Work.File("in"));
      for (const auto& [Name, Bytes] : Inputs) WriteWholeFile(Work.File("in/" + Name), Bytes);
      for (const auto& Names : Runs) {
        const ProgramRun Run = Ingest(Work, Names, Switches);
        ASSERT_EQ(Run.Status, 0) << Run.Errors;
      }
      CheckedArchive(Work);
      EXPECT_TRUE(Tree(Work.File("arch")) == Reference)
          << Runs.front().front() << " first, " << Reference.size() << " day files";
    }
  }
}

// A prefix whose last block was recorded by another digitiser given the
// same codes: its last records hold other samples than the complete
// file's. They stay beside the complete file's records, in any order, and
// the overlaps are told; every sample of both inputs is in the archive.
TEST(ArchivePrefixes, ShortRecordsOfOtherSamplesStayAndAreTold) {
  const std::string Stranger = HourFile("DM01", May(1, 23, 30), 31);
  const std::string Part =
      Prefix(Hour(), kShortCut - 1) + Stranger.substr((kShortCut - 1) * kBlock, kBlock);
  std::map<std::string, std::string> First;
  for (const auto& Runs : std::vector<std::vector<std::vector<std::string>>>{
           {{"part"}, {"whole"}}, {{"whole"}, {"part"}}, {{"whole", "part"}}}) {
    ScratchDirectory Work;
    fs::create_directories(Work.File("in"));
    WriteWholeFile(Work.File("in/whole"), Hour());
    WriteWholeFile(Work.File("in/part"), Part);
    std::size_t Overlaps = 0;
    for (const auto& Names : Runs) {
      const ProgramRun Run = Ingest(Work, Names);
      ASSERT_EQ(Run.Status, 0) << Run.Errors;
      for (const std::string& Line : LinesStarting(Run, "WARNING: records overlap in "))
        Overlaps += Line.find("XX.DM01..HHN.D.2024.123") != std::string::npos;
    }
    EXPECT_EQ(Overlaps, 1u);
    CheckedArchive(Work);
    const auto Archive = Tree(Work.File("arch"));
    if (First.empty()) First = Archive;
    EXPECT_TRUE(Archive == First) << Runs.front().front() << " first";
    // Every sample of either input, at its instant, read with libmseed.
    std::set<std::tuple<std::string, int64_t, int32_t>> Held;
    for (const auto& [Name, Bytes] : Archive)
      for (const DecodedRecord& R : ReadMseedFile(Work.File("arch/" + Name)).Records)
        for (std::size_t I = 0; I < R.Samples.size(); ++I)
          Held.insert({R.Channel, R.StartHpTime + static_cast<int64_t>(I) * 10000, R.Samples[I]});
    for (const std::string& Input : {Hour(), Part}) {
      std::size_t Missing = 0;
      ScratchDirectory Plain;
      WriteWholeFile(Plain.File("in.msd"), ConvertedAlone(Input, kArchiveSwitches));
      for (const DecodedRecord& R : ReadMseedFile(Plain.File("in.msd")).Records)
        for (std::size_t I = 0; I < R.Samples.size(); ++I)
          Missing += Held.count({R.Channel, R.StartHpTime + static_cast<int64_t>(I) * 10000,
                                 R.Samples[I]}) == 0;
      EXPECT_EQ(Missing, 0u);
    }
  }
  EXPECT_FALSE(First == AloneArchive({{"whole", Hour()}}, kArchiveSwitches));
}

}  // namespace
}  // namespace drumlin
