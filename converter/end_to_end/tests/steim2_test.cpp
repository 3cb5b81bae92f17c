// "/steim2" through the DRUMLIN program: Steim-2 records in every mode and
// destination, read back by libmseed sample for sample as the Steim-1
// records of the same input are; the Steim-1 record of a difference beyond
// 30 bits, told once per input file; real recordings written as YCF and
// converted back, no larger than libmseed's own Steim-2 records of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "testsupport/base36.h"
#include "testsupport/files.h"
#include "testsupport/mseed_packer.h"
#include "testsupport/mseed_reader.h"
#include "testsupport/mseed_recording.h"
#include "testsupport/program_run.h"
#include "testsupport/reference_time.h"
#include "testsupport/scratch_directory.h"
#include "testsupport/ycf_writer.h"

namespace drumlin {
namespace {

namespace fs = std::filesystem;
using namespace test;

UsTime At(int Hour, int Minute, int Second) {
  return EncodeUsDate(2024, 5, 1) + EncodeUsTime(Hour, Minute, Second, 0);
}

// A random walk whose steps need 4 to 22 bits in turn, stretch by stretch,
// so that the records use every Steim-2 layout and every YCF width; with
// Step, a step up and later one down of that size every 2500 samples.
std::vector<int32_t> Walk(int Count, uint32_t Seed, int32_t Step = 0) {
  static constexpr int32_t kLimits[] = {3, 12, 30, 100, 400, 12000, 2000000};
  std::mt19937 Random(Seed);
  std::vector<int32_t> Samples;
  int32_t Value = 0;
  for (int I = 0; I < Count; ++I) {
    const int32_t Limit = kLimits[I / 700 % 7];
    Value += std::uniform_int_distribution<int32_t>(-Limit, Limit)(Random);
    if (Step != 0 && I % 2500 == 1200) Value += I / 2500 % 2 == 0 ? Step : -Step;
    Samples.push_back(Value);
  }
  return Samples;
}

std::vector<YcfBlock> Blocks(const std::string& Stream, uint8_t Rate, UsTime Start,
                             const std::vector<int32_t>& Samples) {
  return MakeStream({Base36Value("ST01"), Base36Value(Stream), Rate, 0}, Start, Samples);
}

// Three components at 100 samples per second, blocks interleaved as a
// digitiser writes them, the vertical with a gap of 30 s; and a stream at
// 40 samples per second after them.
std::string MixedInput(int32_t Step = 0) {
  const std::vector<YcfBlock> Z1 = Blocks("ST01Z2", 100, At(10, 0, 0), Walk(5000, 1, Step));
  const std::vector<YcfBlock> Z2 = Blocks("ST01Z2", 100, At(10, 1, 20), Walk(4000, 2, Step));
  const std::vector<YcfBlock> N = Blocks("ST01N2", 100, At(10, 0, 0), Walk(12000, 3, Step));
  const std::vector<YcfBlock> E = Blocks("ST01E2", 100, At(10, 0, 0), Walk(12000, 4, Step));
  const std::vector<YcfBlock> B = Blocks("ST01Z3", 40, At(11, 0, 0), Walk(9000, 5, Step));
  std::vector<YcfBlock> Z = Z1;
  Z.insert(Z.end(), Z2.begin(), Z2.end());
  std::vector<YcfBlock> All;
  const std::vector<YcfBlock>* Components[] = {&Z, &N, &E};
  for (std::size_t I = 0; I < std::max({Z.size(), N.size(), E.size()}); ++I)
    for (const std::vector<YcfBlock>* Component : Components)
      if (I < Component->size()) All.push_back((*Component)[I]);
  All.insert(All.end(), B.begin(), B.end());
  return std::string(reinterpret_cast<const char*>(All.data()), All.size() * sizeof(YcfBlock));
}

// The decoded records of every miniSEED file below Folder (an archive's
// time series index beside its day files left out).
std::vector<DecodedRecord> RecordsBelow(const std::string& Folder) {
  std::vector<DecodedRecord> Records;
  std::vector<fs::path> Files;
  for (const auto& Entry : fs::recursive_directory_iterator(Folder))
    if (Entry.is_regular_file() &&
        Entry.path().filename().string().rfind("timeseries.sqlite", 0) != 0)
      Files.push_back(Entry.path());
  std::sort(Files.begin(), Files.end());
  for (const fs::path& File : Files) {
    const DecodedFile Decoded = ReadMseedFile(File.string());
    EXPECT_TRUE(Decoded.Ok) << File << ": " << Decoded.Problem;
    Records.insert(Records.end(), Decoded.Records.begin(), Decoded.Records.end());
  }
  return Records;
}

// Every stream's samples in the order of its records, and its first start;
// every record whole (X0 and Xn its first and last sample).
struct Series {
  std::vector<int32_t> Samples;
  int64_t FirstStart = 0;
  bool operator==(const Series&) const = default;
};

std::map<std::string, Series> SeriesOf(const std::vector<DecodedRecord>& Records) {
  std::map<std::string, Series> Streams;
  for (const DecodedRecord& R : Records) {
    const std::string Key = R.Network + "." + R.Station + "." + R.Location + "." + R.Channel;
    EXPECT_EQ(static_cast<int64_t>(R.Samples.size()), R.SampleCount) << Key;
    if (R.Samples.empty()) continue;
    EXPECT_EQ(R.X0, R.Samples.front()) << Key;
    EXPECT_EQ(R.Xn, R.Samples.back()) << Key;
    Series& S = Streams[Key];
    if (S.Samples.empty()) S.FirstStart = R.StartHpTime;
    S.Samples.insert(S.Samples.end(), R.Samples.begin(), R.Samples.end());
  }
  return Streams;
}

std::map<int, int> EncodingsOf(const std::vector<DecodedRecord>& Records) {
  std::map<int, int> Count;
  for (const DecodedRecord& R : Records) ++Count[R.Encoding];
  return Count;
}

// The lines of a run that tell of Steim-1 records among Steim-2 ones.
std::vector<std::string> Steim1Lines(const ProgramRun& Run) {
  std::vector<std::string> Lines;
  for (const std::string& L : Run.Lines)
    if (L.find("written in Steim-1") != std::string::npos) Lines.push_back(L);
  return Lines;
}

// The lines of a run but those that count the records staged for the
// archive and archived.
std::vector<std::string> Messages(const ProgramRun& Run) {
  std::vector<std::string> Lines;
  for (const std::string& L : Run.Lines)
    if (L.rfind("Archived ", 0) != 0 && L.rfind("Staged ", 0) != 0) Lines.push_back(L);
  return Lines;
}

struct Mode {
  const char* Name;
  std::vector<std::string> Switches;
  const char* Output;  // the folder the records go to
};

const Mode kModes[] = {
    {"file order", {"/o:out"}, "out"},
    {"/streams", {"/o:out", "/streams"}, "out"},
    {"export parameters and /sys", {"/o:out", "/i:export.ini", "-SYS"}, "out"},
    {"archive", {"/sds:arch", "/net:XX"}, "arch"},
    {"archive, /streams", {"/sds:arch", "/streams", "/NET:XX"}, "arch"},
};

// Converts in.YCF with the mode's switches and Extra, in a fresh folder;
// the run and every record written.
std::pair<ProgramRun, std::vector<DecodedRecord>> Convert(const std::string& Input, const Mode& M,
                                                          const std::string& Extra) {
  ScratchDirectory Work;
  WriteWholeFile(Work.File("in.YCF"), Input);
  WriteWholeFile(Work.File("export.ini"), "[EXPORTINFO]\nST01 = NET:AB LOC:07\n");
  std::vector<std::string> Arguments = {"in.YCF"};
  Arguments.insert(Arguments.end(), M.Switches.begin(), M.Switches.end());
  if (!Extra.empty()) Arguments.push_back(Extra);
  ProgramRun Run = RunDrumlin(Arguments, Work.Path());
  return {Run, RecordsBelow(Work.File(M.Output))};
}

TEST(Steim2, EveryModeAndDestinationHoldsTheSamplesOfTheSteim1Records) {
  const std::string Input = MixedInput();
  for (const Mode& M : kModes) {
    const auto [Steim1Run, Steim1] = Convert(Input, M, "");
    const auto [Steim2Run, Steim2] = Convert(Input, M, "/steim2");
    ASSERT_EQ(Steim2Run.Status, 0) << M.Name << ": " << Steim2Run.Errors;
    EXPECT_EQ(EncodingsOf(Steim1), (std::map<int, int>{{10, static_cast<int>(Steim1.size())}}))
        << M.Name;
    EXPECT_EQ(EncodingsOf(Steim2), (std::map<int, int>{{11, static_cast<int>(Steim2.size())}}))
        << M.Name;
    const std::map<std::string, Series> Expected = SeriesOf(Steim1);
    EXPECT_EQ(Expected.size(), 4u) << M.Name;
    EXPECT_TRUE(SeriesOf(Steim2) == Expected) << M.Name;
    // The same messages (but the counts of records staged and archived),
    // none of Steim-1 records.
    EXPECT_EQ(Messages(Steim2Run), Messages(Steim1Run)) << M.Name;
    EXPECT_TRUE(Steim1Lines(Steim2Run).empty()) << M.Name;
  }
}

// The switch is matched as the others are; the usage text leaves it out,
// the help lists it.
TEST(Steim2, SwitchIsMatchedLikeTheOthersAndListedByTheHelp) {
  const std::string Input = MixedInput();
  for (const std::string Spelling : {"/steim2", "-STEIM2", "/Steim2"}) {
    const auto [Run, Records] = Convert(Input, kModes[0], Spelling);
    ASSERT_EQ(Run.Status, 0) << Spelling << ": " << Run.Errors;
    EXPECT_EQ(EncodingsOf(Records).count(10), 0u) << Spelling;
  }
  ScratchDirectory Work;
  const ProgramRun Usage = RunDrumlin({}, Work.Path());
  EXPECT_EQ(Usage.Lines.size(), 15u);
  EXPECT_EQ(Usage.Output.find("steim2"), std::string::npos);
  const ProgramRun Help = RunDrumlin({"--help"}, Work.Path());
  EXPECT_NE(Help.Output.find("'/steim2'"), std::string::npos);
}

// Steps beyond 30 bits (2^29 and more) in every stream: the records that
// hold them are Steim-1, every sample still comes back, and one line per
// input file says so, naming it; no line where no step is.
TEST(Steim2, DifferencesBeyond30BitsGoIntoSteim1RecordsToldOncePerFile) {
  // Past 2^29 by more than the walk's widest step.
  const std::string Stepped = MixedInput((1 << 29) + 3000000), Plain = MixedInput();
  for (const Mode& M : kModes) {
    const auto [Steim1Run, Steim1] = Convert(Stepped, M, "");
    const auto [Steim2Run, Steim2] = Convert(Stepped, M, "/steim2");
    ASSERT_EQ(Steim2Run.Status, 0) << M.Name << ": " << Steim2Run.Errors;
    const std::map<int, int> Encodings = EncodingsOf(Steim2);
    EXPECT_GT(Encodings.count(10) ? Encodings.at(10) : 0, 0) << M.Name;
    EXPECT_GT(Encodings.count(11) ? Encodings.at(11) : 0, 0) << M.Name;
    EXPECT_TRUE(SeriesOf(Steim2) == SeriesOf(Steim1)) << M.Name;
    const std::vector<std::string> Told = Steim1Lines(Steim2Run);
    ASSERT_EQ(Told.size(), 1u) << M.Name;
    EXPECT_EQ(Told[0].rfind("WARNING: in.YCF: differences beyond 30 bits from ", 0), 0u) << Told[0];
    EXPECT_NE(Told[0].find(" - " + std::to_string(Encodings.at(10)) + " records written"),
              std::string::npos)
        << Told[0];
    EXPECT_TRUE(Steim1Lines(Steim1Run).empty()) << M.Name;
  }

  // Two inputs in one batch: a line for the one with steps only.
  ScratchDirectory Work;
  WriteWholeFile(Work.File("a.YCF"), Plain);
  WriteWholeFile(Work.File("b.YCF"), Stepped);
  const ProgramRun Run = RunDrumlin({"a.YCF", "b.YCF", "/o:out", "/steim2"}, Work.Path());
  ASSERT_EQ(Run.Status, 0) << Run.Errors;
  const std::vector<std::string> Told = Steim1Lines(Run);
  ASSERT_EQ(Told.size(), 1u);
  EXPECT_EQ(Told[0].rfind("WARNING: b.YCF: ", 0), 0u) << Told[0];
}

// The bundled example's Steim-2 file (examples/DM01_20240501_steim2.msd,
// made with "/streams", compared byte for byte by the example's tests)
// holds the samples of its Steim-1 file, every record Steim-2. (It takes
// more records: its local event's differences of 16 bits go two to a
// Steim-1 word, one to a Steim-2 word.)
TEST(Steim2, GoldenFileHoldsTheSamplesOfTheSteim1One) {
  const DecodedFile Steim1 =
      ReadMseedFile(std::string(EXAMPLES_DIR) + "/DM01_20240501_streams.msd");
  const DecodedFile Steim2 = ReadMseedFile(std::string(EXAMPLES_DIR) + "/DM01_20240501_steim2.msd");
  ASSERT_TRUE(Steim1.Ok) << Steim1.Problem;
  ASSERT_TRUE(Steim2.Ok) << Steim2.Problem;
  EXPECT_EQ(EncodingsOf(Steim2.Records),
            (std::map<int, int>{{11, static_cast<int>(Steim2.Records.size())}}));
  EXPECT_TRUE(SeriesOf(Steim2.Records) == SeriesOf(Steim1.Records));
}

// The real recordings of the shared data, written as YCF by our writer:
// DRUMLIN's Steim-2 records hold every sample of every trace, in order,
// pass msd_list's check, and take no more records than libmseed's Steim-2
// packer makes of the same traces.
TEST(Steim2, RealRecordingsComeBackWholeInNoMoreRecordsThanLibmseeds) {
  const std::string Folder = REALDATA_DIR;
  if (!fs::is_directory(Folder)) GTEST_SKIP() << "no real recordings at " << Folder;
  int Converted = 0;
  for (const auto& Entry : fs::directory_iterator(Folder)) {
    const MseedRecording Recording = ReadMseedRecording(Entry.path().string());
    const YcfRecording Made = YcfFromRecording(Recording);
    if (!Made.Problem.empty()) continue;  // not a recording YCF can hold
    const std::string Name = Entry.path().filename().string();
    ScratchDirectory Work;
    WriteYcfFile(Work.File("in.YCF"), Made.Blocks);
    const ProgramRun Run = RunDrumlin({"in.YCF", "/o:out", "/steim2"}, Work.Path());
    ASSERT_EQ(Run.Status, 0) << Name << ": " << Run.Errors;
    const DecodedFile Out = ReadMseedFile(Work.File("out/in.msd"));
    ASSERT_TRUE(Out.Ok) << Name << ": " << Out.Problem;
    std::vector<int32_t> Expected, Got;
    std::size_t TheirRecords = 0;
    for (const MseedTrace& Trace : Recording.Traces) {
      Expected.insert(Expected.end(), Trace.Samples.begin(), Trace.Samples.end());
      TheirRecords += PackWithLibmseed(Trace.Samples, kLibmseedSteim2).size();
    }
    for (const DecodedRecord& R : Out.Records) {
      EXPECT_EQ(R.Encoding, 11) << Name;
      Got.insert(Got.end(), R.Samples.begin(), R.Samples.end());
    }
    EXPECT_TRUE(Got == Expected) << Name;
    EXPECT_LE(Out.Records.size(), TheirRecords) << Name;
    const ProgramRun Listed = RunShell(ShellQuoted(MSD_LIST_PROGRAM) + " out/in.msd", Work.Path());
    EXPECT_EQ(Listed.Status, 0) << Name << ": " << Listed.Output;
    EXPECT_EQ(Listed.Output.find("MISMATCH"), std::string::npos) << Name;
    ++Converted;
  }
  EXPECT_GE(Converted, 8);
}

}  // namespace
}  // namespace drumlin
