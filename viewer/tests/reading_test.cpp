// The viewers' reading on its own: the reader of records on files with
// parts that are no records, the choice of streams by codes, the day files
// of an archive that a window needs, and the binary search for a window's
// first record in a day file.
#include <gtest/gtest.h>

#include <libmseed.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/day_file_search.h"
#include "common/record_reader.h"
#include "common/sds_day_files.h"
#include "common/stream_pattern.h"
#include "msd_cut/cut_records.h"
#include "mseed_files.h"
#include "testsupport/files.h"
#include "testsupport/scratch_directory.h"

namespace viewer {
namespace {

using drumlin::test::ReadWholeFile;
using drumlin::test::ScratchDirectory;
using drumlin::test::WriteWholeFile;
using namespace test;

struct Read {
  std::vector<int64_t> Offsets;
  std::vector<std::string> Problems;
};

Read ReadAll(const std::string& Path, int64_t From = 0) {
  Read Result;
  RecordReader Reader(
      Path,
      [&](const std::string&, const std::string& Reason) { Result.Problems.push_back(Reason); },
      From);
  while (Reader.Next()) Result.Offsets.push_back(Reader.Offset());
  return Result;
}

TEST(RecordReader, NamesEachPartItCannotReadAndReadsOn) {
  ScratchDirectory Work;
  AppendRecords(Work.File("good.msd"), {.Start = At(2024, 5, 1)}, Noise(4000, 500, 1));
  const std::string Good = ReadWholeFile(Work.File("good.msd"));
  ASSERT_GE(Good.size(), 7u * 512);
  const auto Record = [&](std::size_t I) { return Good.substr(I * 512, 512); };
  // Records 0-2, 256 bytes that are no record, records 3 and 4, a noise
  // record (a sequence number and blanks), record 5, half of record 6.
  const std::string Mixed = Record(0) + Record(1) + Record(2) + std::string(256, 'x') + Record(3) +
                            Record(4) + "000009" + std::string(506, ' ') + Record(5) +
                            Record(6).substr(0, 256);
  WriteWholeFile(Work.File("mixed.msd"), Mixed);
  const Read Got = ReadAll(Work.File("mixed.msd"));
  EXPECT_EQ(Got.Offsets, (std::vector<int64_t>{0, 512, 1024, 1792, 2304, 3328}));
  EXPECT_EQ(Got.Problems,
            (std::vector<std::string>{"at byte 1536: not a miniSEED record (256 bytes passed over)",
                                      "at byte 3840: a record cut short: 256 of 512 bytes"}));

  // Whole files that cannot be read.
  WriteWholeFile(Work.File("empty.msd"), "");
  WriteWholeFile(Work.File("text.msd"), "station visited 2024-05-03\n");
  const struct {
    std::string File, Problem;
  } Cases[] = {{"empty.msd", "empty file"},
               {"text.msd", "not miniSEED: no data record in it"},
               {"missing.msd", "cannot read: No such file or directory"},
               {"", "is a folder"}};
  for (const auto& C : Cases)
    EXPECT_EQ(ReadAll(Work.File(C.File)).Problems, std::vector<std::string>{C.Problem}) << C.File;

  // Samples that do not decode: the record's header counts more than its
  // frames hold; the records after it are still read and decoded.
  std::string Bad = Good.substr(0, 3 * 512);
  Bad[512 + 30] = static_cast<char>(static_cast<uint8_t>(Bad[512 + 30]) + 1);  // 256 more samples
  WriteWholeFile(Work.File("bad.msd"), Bad);
  std::vector<std::string> Problems;
  RecordReader Reader(Work.File("bad.msd"), [&](const std::string&, const std::string& Reason) {
    Problems.push_back(Reason);
  });
  int Decoded = 0;
  while (Reader.Next()) Decoded += Reader.Decode() != nullptr;
  EXPECT_EQ(Decoded, 2);
  ASSERT_EQ(Problems.size(), 1u);
  EXPECT_TRUE(Problems[0].starts_with("at byte 512: samples cannot be decoded: ")) << Problems[0];
}

TEST(StreamPattern, ChoosesCodesAsFileNamePatternsDo) {
  const struct {
    const char* Pattern;
    const char* Stream;
    bool Matches;
  } Cases[] = {
      {"XX.DM01..HHZ", "XX.DM01..HHZ", true},    {"XX.DM01..HHZ", "XX.DM01.00.HHZ", false},
      {"XX.DM01..HH?", "XX.DM01..HHN", true},    {"XX.DM01..HH?", "XX.DM01..HH", false},
      {"XX.DM0?.*.HH*", "XX.DM07.00.HHZ", true}, {"XX.DM0?.*.HH*", "XX.DM07..HHE", true},
      {"XX.DM0?.*.HH*", "XX.DM10..HHZ", false},  {"*.*.*.*", "GE.APE..BHZ", true},
      {"X?.*.*.BHZ", "XX.GECKO.A.BHZ", true},    {"xx.DM01..HHZ", "XX.DM01..HHZ", false},
  };
  for (const auto& C : Cases) {
    const std::optional<StreamPattern> P = StreamPattern::Parse(C.Pattern);
    ASSERT_TRUE(P) << C.Pattern;
    EXPECT_EQ(AnyMatches({*P}, C.Stream), C.Matches) << C.Pattern << " " << C.Stream;
  }
  for (const char* Wrong :
       {"XX.DM01.HHZ", "XX.DM01...HHZ", ".DM01..HHZ", "XX...HHZ", "XX.DM01..", ""})
    EXPECT_FALSE(StreamPattern::Parse(Wrong)) << Wrong;
  EXPECT_TRUE(AnyMatches({}, "XX.DM01..HHZ"));
}

TEST(DayFiles, AreTheWindowsDaysAndTheDayBeforeOfTheChosenStreams) {
  ScratchDirectory Work;
  const std::string Archive = Work.File("sds");
  // Days 365 and 366 of 2024 and 1 to 3 of 2025 for six streams.
  const std::vector<std::vector<std::string>> Streams = {
      {"XX", "DM01", "", "HHZ"}, {"XX", "DM01", "", "HHN"}, {"XX", "DM01", "00", "HHZ"},
      {"XX", "DM02", "", "HHZ"}, {"YY", "DM01", "", "HHZ"}, {"XX", "DM01", "", "BHZ"}};
  const auto PathOf = [&](const std::vector<std::string>& S, int Year, int Day) {
    return Archive + "/" + std::to_string(Year) + "/" + S[0] + "/" + S[1] + "/" + S[3] + ".D/" +
           DayFileName(S[0], S[1], S[2], S[3], Year, Day);
  };
  for (const auto& S : Streams)
    for (const auto& [Year, Day] : std::vector<std::pair<int, int>>{
             {2024, 365}, {2024, 366}, {2025, 1}, {2025, 2}, {2025, 3}}) {
      std::filesystem::create_directories(
          std::filesystem::path(PathOf(S, Year, Day)).parent_path());
      WriteWholeFile(PathOf(S, Year, Day), "x");
    }
  // A lock file, hidden, is never chosen.
  WriteWholeFile(Archive + "/2025/XX/DM01/HHZ.D/.XX.DM01..HHZ.D.2025.001", "x");

  // Ten minutes after midnight of 2025-01-01: that day and the one before.
  const Interval NewYear{At(2025, 1, 1, 0, 0), At(2025, 1, 1, 0, 10)};
  const Interval TwoDays{At(2025, 1, 1, 12), At(2025, 1, 2, 12)};
  const struct {
    std::vector<std::string> Patterns;
    Interval Window;
    std::vector<std::vector<int>> Want;  // stream, year, day
  } Cases[] = {
      {{"XX.DM01..HH?"}, NewYear, {{1, 2024, 366}, {1, 2025, 1}, {0, 2024, 366}, {0, 2025, 1}}},
      {{"XX.DM0?.*.HHZ"},
       NewYear,
       {{0, 2024, 366}, {2, 2024, 366}, {3, 2024, 366}, {0, 2025, 1}, {2, 2025, 1}, {3, 2025, 1}}},
      {{"XX.DM01.0?.HHZ"}, NewYear, {{2, 2024, 366}, {2, 2025, 1}}},
      {{"YY.DM01..HHZ", "XX.DM01..BHZ"},
       TwoDays,
       {{5, 2024, 366}, {5, 2025, 1}, {5, 2025, 2}, {4, 2024, 366}, {4, 2025, 1}, {4, 2025, 2}}},
      {{"XX.DM01.00.HHZ"}, {At(2025, 1, 3, 1), At(2025, 1, 3, 2)}, {{2, 2025, 2}, {2, 2025, 3}}},
      {{"ZZ.*.*.*"}, NewYear, {}},
  };
  for (const auto& C : Cases) {
    std::vector<StreamPattern> Chosen;
    for (const std::string& P : C.Patterns) Chosen.push_back(*StreamPattern::Parse(P));
    std::vector<std::string> Want;
    for (const auto& W : C.Want)
      Want.push_back(PathOf(Streams[static_cast<std::size_t>(W[0])], W[1], W[2]));
    std::sort(Want.begin(), Want.end());
    const DayFiles Found = FindDayFiles(Archive, Chosen, C.Window);
    EXPECT_EQ(Found.Files, Want) << C.Patterns[0];
    EXPECT_TRUE(Found.Problems.empty());
    // A server's search lists every folder and finds the same.
    EXPECT_EQ(FindDayFiles(Archive, Chosen, C.Window, {.ListEveryFolder = true}).Files, Want)
        << C.Patterns[0];
  }
  // No choice: every stream of the window's days.
  EXPECT_EQ(FindDayFiles(Archive, {}, NewYear).Files.size(), 2 * Streams.size());
  // A search that finds more than its limit stops and says so.
  const DayFiles Limited = FindDayFiles(Archive, {}, TwoDays, {.MostFiles = 4});
  EXPECT_TRUE(Limited.TooMany);
  EXPECT_LE(Limited.Files.size(), 5u);
  EXPECT_FALSE(FindDayFiles(Archive, {}, TwoDays, {.MostFiles = 18}).TooMany);
}

// A day file of 512-byte records at 10 samples per second from midnight.
std::string WriteDayFile(const std::string& Path, Instant Midnight) {
  AppendRecords(Path, {.Start = Midnight, .Rate = 10}, Noise(864000, 300, 4));
  return ReadWholeFile(Path);
}

TEST(WindowStart, IsFoundByReadingAFewHeadersOfADayFile) {
  ScratchDirectory Work;
  const Instant Midnight = At(2024, 5, 1);
  const std::string Path = Work.File("XX.TEST..HHZ.D.2024.122");
  const std::string Bytes = WriteDayFile(Path, Midnight);
  const std::vector<DecodedRecord> Records = DecodeFile(Path);
  const auto Count = static_cast<int>(Records.size());
  ASSERT_EQ(Bytes.size(), Records.size() * 512);
  // A record of 512 bytes at 10 Hz spans at most 1024 samples, 102.4 s.
  const Instant Reach = 102400000;
  for (const Instant Start :
       {Midnight - 3600 * kMicrosPerSecond, Midnight, Midnight + 5 * kMicrosPerSecond,
        Midnight + 43200 * kMicrosPerSecond, Midnight + 86395 * kMicrosPerSecond,
        Midnight + 90000 * kMicrosPerSecond}) {
    const WindowStart Found = FindWindowStart(Path, Start);
    EXPECT_TRUE(Found.Searched);
    EXPECT_LE(Found.HeadersRead, 2 + static_cast<int>(std::ceil(std::log2(Count))));
    ASSERT_EQ(Found.Offset % 512, 0);
    const auto First = static_cast<std::size_t>(Found.Offset / 512);
    // No record before it reaches the window, and none more than a
    // record's reach before the window is read.
    for (std::size_t I = 0; I < First; ++I) {
      const Instant End =
          Records[I].Start +
          static_cast<Instant>(std::llround(static_cast<double>(Records[I].Count) * 1e5));
      EXPECT_LE(End, Start) << I;
    }
    if (First < Records.size()) {
      EXPECT_GE(Records[First].Start, Start - Reach);
      if (First > 0) {
        EXPECT_LT(Records[First - 1].Start, Start - Reach);
      }
    }
  }

  // Files that are not sorted records of one length are read from the start.
  const std::string Half = Bytes.substr(0, Bytes.size() / 1024 * 512);
  WriteWholeFile(Work.File("unsorted"), Bytes.substr(Half.size()) + Half);
  AppendRecords(Work.File("mixed"), {.Start = Midnight, .Rate = 10}, Noise(20000, 300, 5));
  AppendRecords(Work.File("mixed"),
                {.Start = Midnight + 2000 * kMicrosPerSecond, .Rate = 10, .RecordLength = 4096},
                Noise(20000, 300, 6));
  WriteWholeFile(Work.File("torn"), Bytes.substr(0, Bytes.size() - 100));
  WriteWholeFile(Work.File("noise first"), "000001" + std::string(506, ' ') + Bytes);
  for (const char* File : {"unsorted", "mixed", "torn", "noise first"}) {
    const WindowStart Found = FindWindowStart(Work.File(File), Midnight + 43200 * kMicrosPerSecond);
    EXPECT_FALSE(Found.Searched) << File;
    EXPECT_EQ(Found.Offset, 0) << File;
  }
}

TEST(CutRecords, HoldASampleInTheWindowOrNot) {
  MSRecord* R = msr_init(nullptr);
  R->starttime = 1000 * kMicrosPerSecond;
  R->samprate = 1;
  R->samplecnt = 10;  // samples at 1000 to 1009 s
  R->encoding = DE_STEIM2;
  const auto S = [](double Seconds) { return static_cast<Instant>(std::llround(Seconds * 1e6)); };
  const struct {
    double From, To;
    bool Holds;
  } Cases[] = {{1009.5, 1020, false},    {1009, 1009.5, true}, {1010, 1020, false},
               {995, 1000.000001, true}, {995, 1000, false},   {1003.2, 1003.9, false},
               {1003.2, 1004.1, true}};
  for (const auto& C : Cases)
    EXPECT_EQ(HoldsSampleIn(*R, {S(C.From), S(C.To)}), C.Holds) << C.From << " " << C.To;
  R->samprate = 0;  // a log record: no sample times
  EXPECT_FALSE(HoldsSampleIn(*R, {S(995), S(1020)}));
  msr_free(&R);
}

}  // namespace
}  // namespace viewer
