// msd_list and msd_plot on real recordings of public networks (full SEED
// volumes, noise records, records of 512 bytes in files whose size is a
// multiple of 4096, odd encodings, a broken last record): each file listed
// and drawn with the records and samples libmseed itself finds in it; and
// msd_list's integrity check, msd_plot's codes that are not ASCII and its
// failed drawing on files of our own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/stream_codes.h"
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

// The files that cannot be read whole, with what is said of them.
const std::map<std::string, std::string> kProblems = {
    {"brokenlastrecord.mseed", "at byte 4096: 2206 bytes at the end that are no whole record"},
    {"not.mseed", "no data record in it"},
};

// The recordings: the folder's regular files but its README (the time
// series index beside them lies in a folder of its own).
std::vector<std::string> RealFileNames() {
  std::vector<std::string> Names;
  for (const auto& Entry : std::filesystem::directory_iterator(kRealData))
    if (Entry.is_regular_file() && Entry.path().filename() != "README.md")
      Names.push_back(Entry.path().filename().string());
  std::sort(Names.begin(), Names.end());
  return Names;
}

struct Totals {
  int64_t Records = 0, Samples = 0;
};

// What libmseed finds, of all data records or of those with samples to draw.
Totals LibmseedTotals(const std::string& Path, bool Drawable) {
  Totals T;
  for (const DecodedRecord& R : DecodeFile(Path))
    if (!Drawable || (R.Rate > 0 && R.Count > 0 && !R.Samples.empty())) {
      ++T.Records;
      T.Samples += R.Count;
    }
  return T;
}

// The real recordings, where they are beside the project; without them
// there is nothing to read.
class RealFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::is_directory(kRealData))
      GTEST_SKIP() << "no real recordings at " << kRealData;
  }
};

TEST_F(RealFiles, AreListedWithTheRecordsAndSamplesLibmseedFinds) {
  ScratchDirectory Work;
  const std::vector<std::string> Names = RealFileNames();
  ASSERT_GE(Names.size(), 18u) << kRealData;
  for (const std::string& Name : Names) {
    const std::string Path = kRealData + "/" + Name;
    const ProgramRun Run = RunViewer(MSD_LIST_PROGRAM, {Path}, Work.Path());
    const Totals Want = LibmseedTotals(Path, false);
    char Closing[96];
    std::snprintf(Closing, sizeof Closing, "  %" PRId64 " %s, %" PRId64 " %s", Want.Records,
                  Want.Records == 1 ? "record" : "records", Want.Samples,
                  Want.Samples == 1 ? "sample" : "samples");
    ASSERT_FALSE(Run.Lines.empty()) << Name;
    EXPECT_EQ(Run.Lines.back(), Closing) << Name;
    EXPECT_EQ(Run.Output.find("MISMATCH"), std::string::npos) << Name;
    const auto Problem = kProblems.find(Name);
    if (Problem == kProblems.end()) {
      EXPECT_EQ(Run.Status, 0) << Name << ": " << Run.Errors;
      EXPECT_EQ(Run.Errors, "") << Name;
    } else {
      EXPECT_EQ(Run.Status, 1) << Name;
      EXPECT_EQ(Run.Errors, "msd_list: " + Path + ": " + Problem->second + "\n") << Name;
    }
  }
  // As the recordings' notes count them: 512-byte records in a file of a
  // multiple of 4096 bytes, a full SEED volume's three channels, records
  // between noise records.
  const struct {
    const char* Name;
    const char* Closing;
  } Known[] = {{"gaps.mseed", "  128 records, 52728 samples"},
               {"IUANMO.seed", "  411 records, 86400 samples"},
               {"fullseed.mseed", "  3 records, 1835 samples"},
               {"various_noise_records.mseed", "  4 records, 1108 samples"}};
  for (const auto& K : Known)
    EXPECT_EQ(RunViewer(MSD_LIST_PROGRAM, {kRealData + "/" + K.Name}, Work.Path()).Lines.back(),
              K.Closing);
}

// Of msd_plot's stream lines: the streams, and the records and samples in all.
std::vector<std::string> Streams(const ProgramRun& Run, Totals& T) {
  std::vector<std::string> Found;
  for (const std::string& Line : Run.Lines) {
    // A code may hold a blank (" cp"): the id is what stands before " stream ".
    const std::size_t Word = Line.find(" stream ");
    long long Records = 0, Samples = 0;
    if (Word != std::string::npos &&
        std::sscanf(Line.c_str() + Word, " stream %*s %*s records %lld samples %lld", &Records,
                    &Samples) == 2) {
      Found.push_back(Line.substr(0, Word));
      T.Records += Records;
      T.Samples += Samples;
    }
  }
  return Found;
}

int Count(const ProgramRun& Run, const std::string& Word) {
  return static_cast<int>(std::count_if(Run.Lines.begin(), Run.Lines.end(), [&](const auto& L) {
    return L.find(" " + Word + " ") != std::string::npos;
  }));
}

TEST_F(RealFiles, AreDrawnWithTheRecordsAndSamplesLibmseedFinds) {
  ScratchDirectory Work;
  for (const std::string& Name : RealFileNames()) {
    const std::string Path = kRealData + "/" + Name;
    const Totals Want = LibmseedTotals(Path, true);
    const ProgramRun Run = RunMsdPlot({"-o", "real.png", Path}, Work.Path());
    Totals Got;
    const std::vector<std::string> Ids = Streams(Run, Got);
    EXPECT_EQ(Got.Records, Want.Records) << Name;
    EXPECT_EQ(Got.Samples, Want.Samples) << Name;
    // Panels sorted by network, station, location and channel.
    EXPECT_TRUE(std::is_sorted(Ids.begin(), Ids.end(), StreamOrder)) << Name;
    EXPECT_EQ(Run.Errors.find("plotting library"), std::string::npos) << Run.Errors;
    if (Want.Records > 0) {
      EXPECT_GT(ReadPng(Work.File("real.png")).Width, 0) << Name;
    }
    EXPECT_EQ(Run.Status, kProblems.count(Name) || Want.Records == 0 ? 1 : 0)
        << Name << ": " << Run.Errors;
    std::filesystem::remove(Work.File("real.png"));
  }
  // Every overlap told, as ObsPy's get_gaps counts them: a record stored
  // eighteen times.
  const ProgramRun Twice =
      RunMsdPlot({"-o", "q.png", kRealData + "/qualityflags.mseed"}, Work.Path());
  EXPECT_EQ(Count(Twice, "overlap"), 17);
  // Several stations' records mixed in the file: panels by codes.
  Totals Ignored;
  const ProgramRun Mixed =
      RunMsdPlot({"-o", "f.png", kRealData + "/ffbx_unrotated_gaps.mseed"}, Work.Path());
  const std::vector<std::string> Ids = Streams(Mixed, Ignored);
  ASSERT_GE(Ids.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(Ids.begin(), Ids.begin() + 3),
            (std::vector<std::string>{"BW.FFB1..BH1", "BW.FFB1..BH2", "BW.FFB1..BHZ"}));
}

TEST(MsdList, TellsASteimRecordWhoseLastSampleIsNotItsXn) {
  ScratchDirectory Work;
  std::string Bytes = ReadWholeFile(kExampleMsd);
  // Xn of the second record: word 2 of its first frame, at byte 64.
  Bytes[4096 + 64 + 8] = static_cast<char>(Bytes[4096 + 64 + 8] ^ 0x40);
  WriteWholeFile(Work.File("xn.msd"), Bytes);
  const ProgramRun Run = RunViewer(MSD_LIST_PROGRAM, {"xn.msd"}, Work.Path());
  EXPECT_EQ(Run.Status, 1);
  ASSERT_GE(Run.Lines.size(), 4u);
  EXPECT_NE(Run.Lines[2].find(" STEIM1    intact"), std::string::npos) << Run.Lines[2];
  EXPECT_NE(Run.Lines[3].find(" STEIM1    MISMATCH"), std::string::npos) << Run.Lines[3];
  EXPECT_EQ(Count(Run, "MISMATCH"), 0);  // the word stands last on its line
  EXPECT_EQ(std::count_if(Run.Lines.begin(), Run.Lines.end(),
                          [](const std::string& L) { return L.ends_with("MISMATCH"); }),
            1);

  const ProgramRun Help = RunViewer(MSD_LIST_PROGRAM, {"--help"}, Work.Path());
  EXPECT_EQ(Help.Status, 0);
  EXPECT_TRUE(Help.Output.starts_with("usage: msd_list")) << Help.Output;
  EXPECT_TRUE(
      RunViewer(MSD_LIST_PROGRAM, {"--version"}, Work.Path()).Output.starts_with("msd_list "));
  for (const std::vector<std::string>& Wrong :
       {std::vector<std::string>{}, std::vector<std::string>{"--frobnicate", "xn.msd"}}) {
    const ProgramRun Usage = RunViewer(MSD_LIST_PROGRAM, Wrong, Work.Path());
    EXPECT_EQ(Usage.Status, 2);
    EXPECT_NE(Usage.Errors.find("--help"), std::string::npos) << Usage.Errors;
  }
}

TEST(MsdPlot, DrawsCodesThatAreNotAsciiWithTheirBytesReplaced) {
  ScratchDirectory Work;
  AppendRecords(Work.File("gecko.msd"),
                {.Station = "GECKO", .Location = "A", .Channel = "CNZ", .Start = At(2024, 5, 1)},
                Noise(5000, 300, 3));
  std::string Bytes = ReadWholeFile(Work.File("gecko.msd"));
  for (std::size_t At = 0; At < Bytes.size(); At += 512) Bytes[At + 16] = '\xe9';  // C?Z
  WriteWholeFile(Work.File("gecko.msd"), Bytes);
  const ProgramRun Run = RunMsdPlot({"-o", "gecko.png", "gecko.msd"}, Work.Path());
  EXPECT_EQ(Run.Status, 0) << Run.Errors;
  Totals T;
  EXPECT_EQ(Streams(Run, T), std::vector<std::string>{"XX.GECKO.A.C?Z"});
  EXPECT_EQ(Run.Errors,
            "msd_plot: note: the codes of stream XX.GECKO.A.C?Z hold bytes that are not printable "
            "ASCII, shown as '?'\n");
  EXPECT_GT(ReadPng(Work.File("gecko.png")).Width, 0);
}

TEST(MsdPlot, AFailedDrawingIsToldAndLeavesNoPicture) {
  ScratchDirectory Work;
  // No device driver to be found: PLplot asks for a device, then stops.
  const ProgramRun Run = RunViewer(MSD_PLOT_PROGRAM, {"-o", "none.png", kExampleMsd}, Work.Path(),
                                   "PLPLOT_DRV_DIR=" + Work.File("nothing"));
  EXPECT_EQ(Run.Status, 1);
  EXPECT_EQ(Run.Output.find("Plotting Options"), std::string::npos) << Run.Output;
  EXPECT_EQ(Run.Output.find("wrote"), std::string::npos);
  EXPECT_NE(Run.Errors.find("msd_plot: cannot draw none.png: the plotting library stops: "),
            std::string::npos)
      << Run.Errors;
  for (std::size_t From = 0; From < Run.Errors.size();) {
    EXPECT_EQ(Run.Errors.compare(From, 10, "msd_plot: "), 0) << Run.Errors;
    From = Run.Errors.find('\n', From) + 1;
    if (From == 0) break;
  }
  // Neither the picture nor its temporary.
  EXPECT_TRUE(std::filesystem::is_empty(Work.Path()));
}

}  // namespace
}  // namespace viewer
