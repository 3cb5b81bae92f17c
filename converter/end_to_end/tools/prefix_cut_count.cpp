// Counts the cut points at which an input converted while the digitiser
// was still writing it, and again once complete, leaves an archive other
// than the complete input's alone: every whole-block prefix of hourly
// files of a three-component digitiser (100 samples per second, the
// components' blocks interleaved) and of the real recordings written as
// YCF by our writer, in Steim-1 and with /steim2, the prefix first and the
// complete input first. A column tells the prefixes whose own records end
// in a short record inside one of the complete input's (the records the
// archive must recognise).
//
//   prefix_cut_count [--step N] [--real FOLDER] [FILE.YCF ...]
//
// FOLDER holds the real recordings (miniSEED); FILE.YCF are further hourly
// files (the benchmarks' three-component hours, say); with --step only
// every Nth cut point is tried. Prints a line per input, encoding and
// order, and the totals; exit status 1 where any cut point fails.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "prefix_cuts.h"
#include "testsupport/files.h"
#include "testsupport/mseed_recording.h"
#include "testsupport/recordings.h"

using namespace drumlin::test;

namespace {

struct Input {
  std::string Name;
  std::string Bytes;
};

// Hourly files of a three-component digitiser, one across midnight.
std::vector<Input> DigitiserHours() {
  return {{"DM01 23:30-00:30", HourFile("DM01", May(1, 23, 30), 30)},
          {"DM02 12:00-13:00", HourFile("DM02", May(2, 12, 0), 70)},
          {"DM03 06:00-07:00, a gap", HourFile("DM03", May(3, 6, 0), 90, true)}};
}

// The real recordings that YCF can hold, each repeated to about an hour, or
// to about as many blocks as the digitiser's hourly file holds where the
// recording has many streams.
std::vector<Input> RealHours(const std::string& Folder) {
  std::vector<Input> Inputs;
  if (!std::filesystem::is_directory(Folder)) return Inputs;
  std::vector<std::string> Names;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder))
    if (Entry.is_regular_file()) Names.push_back(Entry.path().filename().string());
  std::sort(Names.begin(), Names.end());
  for (const std::string& Name : Names) {
    const MseedRecording Recording = ReadMseedRecording(Folder + "/" + Name);
    const YcfRecording Once = YcfFromRecording(Recording);
    if (!Once.Problem.empty() || Once.Blocks.empty()) continue;
    double Seconds = 0;
    for (const MseedTrace& Trace : Recording.Traces)
      Seconds = std::max(Seconds, static_cast<double>(Trace.Samples.size()) / Trace.SampleRate);
    constexpr std::size_t kMostBlocks = 1200;
    const int Copies = std::max(1, std::min(static_cast<int>(3600 / (Seconds + 2)),
                                            static_cast<int>(kMostBlocks / Once.Blocks.size())));
    Inputs.push_back({Name, Bytes(YcfFromRecording(Recording, Copies).Blocks)});
  }
  return Inputs;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t Step = 1;
  std::vector<Input> Inputs = DigitiserHours();
  for (int A = 1; A < argc; ++A) {
    const std::string Argument = argv[A];
    if (Argument == "--step" && A + 1 < argc) {
      Step = std::max<std::size_t>(1, std::strtoul(argv[++A], nullptr, 10));
    } else if (Argument == "--real" && A + 1 < argc) {
      for (Input& I : RealHours(argv[++A])) Inputs.push_back(std::move(I));
    } else {
      const std::string Bytes = ReadWholeFile(Argument);
      if (Bytes.empty()) {
        std::fprintf(stderr, "prefix_cut_count: %s: no such YCF file\n", Argument.c_str());
        return 2;
      }
      Inputs.push_back({std::filesystem::path(Argument).filename().string(), Bytes});
    }
  }
  CutFigures Total;
  std::printf("%-36s %-8s %-13s %6s %6s %6s %6s %6s %6s\n", "input", "records", "first", "cuts",
              "inside", "failed", "stale", "lost", "warned");
  for (const Input& In : Inputs) {
    for (const bool Steim2 : {false, true}) {
      std::vector<std::string> Switches = {"/streams", "/net:XX"};
      if (Steim2) Switches.push_back("/steim2");
      for (const CutOrder Order : {CutOrder::PrefixFirst, CutOrder::WholeFirst}) {
        const CutFigures F = CheckEveryCut(In.Bytes, Switches, Order, 1, Step);
        std::printf(
            "%-36s %-8s %-13s %6zu %6s %6zu %6zu %6zu %6zu", In.Name.c_str(),
            Steim2 ? "Steim-2" : "Steim-1",
            Order == CutOrder::PrefixFirst ? "the prefix" : "the complete", F.Cuts,
            Order == CutOrder::PrefixFirst ? std::to_string(F.ShortRecordsInside).c_str() : "",
            F.Failed, F.StaleRecords, F.MissingRecords, F.OverlapLines);
        for (std::size_t I = 0; I < F.FailedCuts.size() && I < 4; ++I)
          std::printf("%s%zu", I == 0 ? "  at " : ",", F.FailedCuts[I]);
        std::printf("\n");
        std::fflush(stdout);
        Total.Cuts += F.Cuts;
        Total.Failed += F.Failed;
        Total.StaleRecords += F.StaleRecords;
        Total.MissingRecords += F.MissingRecords;
        Total.OverlapLines += F.OverlapLines;
        Total.FailedRuns += F.FailedRuns;
        Total.ShortRecordsInside += F.ShortRecordsInside;
      }
    }
  }
  std::printf(
      "all: %zu cut points, %zu failing (%.2f%%): %zu stale records, %zu lost, %zu "
      "overlap warnings, %zu runs that failed; %zu prefixes alone end in a short record "
      "inside a record of the complete file\n",
      Total.Cuts, Total.Failed,
      Total.Cuts ? 100.0 * static_cast<double>(Total.Failed) / static_cast<double>(Total.Cuts)
                 : 0.0,
      Total.StaleRecords, Total.MissingRecords, Total.OverlapLines, Total.FailedRuns,
      Total.ShortRecordsInside);
  return Total.Failed == 0 && Total.FailedRuns == 0 ? 0 : 1;
}
