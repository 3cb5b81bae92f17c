/*
 * Checks, for an input cut at block boundaries, that converting a prefix and the complete input
 * (in either order) leaves the same archive as the complete input alone. CheckEveryCut builds that
 * reference archive once, then for each cut writes the prefix, runs the batches through
 * RunBatchHere and compares the archive's day files with the reference. RunBatchHere runs a batch
 * in this process and captures what it prints. The outcome of every cut is tallied into one
 * CutFigures.
 */
#include "prefix_cuts.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "archive_fixture.h"
#include "driver/batch.h"
#include "driver/switches.h"
#include "records/stream_error.h"
#include "testsupport/files.h"
#include "testsupport/scratch_directory.h"

namespace drumlin::test {

namespace fs = std::filesystem;

namespace {

// Cut points are whole multiples of this many bytes.
constexpr std::size_t kBlock = 1024;

std::size_t LinesStartingWith(const std::string& Text, const std::string& Prefix) {
  std::size_t Count = 0;
  std::istringstream Lines(Text);
  for (std::string Line; std::getline(Lines, Line);)
    if (Line.rfind(Prefix, 0) == 0) ++Count;
  return Count;
}

// Counts into Figures how Archive differs from Reference, record by record.
void CountDifferences(const std::map<std::string, std::string>& Archive,
                      const std::map<std::string, std::string>& Reference, CutFigures& Figures) {
  // Multisets key each record by its day file's name and a newline, so the same record in two
  // files counts as two, and repeats are kept.
  std::multiset<std::string> Held, Expected;
  for (const auto& [Name, Bytes] : Archive)
    for (std::string& Record : Split(Bytes)) Held.insert(Name + '\n' + Record);
  for (const auto& [Name, Bytes] : Reference)
    for (std::string& Record : Split(Bytes)) Expected.insert(Name + '\n' + Record);
  for (const std::string& Record : Held)
    if (Expected.count(Record) < Held.count(Record)) ++Figures.StaleRecords;
  for (const std::string& Record : Expected)
    if (Held.count(Record) < Expected.count(Record)) ++Figures.MissingRecords;
}

// The start of every record of an archive (its header's time), by day file.
std::set<std::string> StartsOf(const std::map<std::string, std::string>& Archive) {
  // These offsets are the header time the comment names; records are compared by file and start.
  constexpr std::size_t kTime = 20, kTimeEnd = 30;  // year to fraction
  std::set<std::string> Starts;
  for (const auto& [Name, Bytes] : Archive)
    for (const std::string& Record : Split(Bytes))
      Starts.insert(Name + '\n' + Record.substr(kTime, kTimeEnd - kTime));
  return Starts;
}

// Where the archives of the cut points go: every merge puts its new day
// file on the disk before it takes the day file's name, which a file
// system in memory does at once, so that the thousands of merges of an
// hour's cut points take seconds; where there is none, the system's
// temporary folder.
fs::path ArchivesFolder() {
  const fs::path Memory = "/dev/shm";
  // A missing or read-only /dev/shm falls back to the temporary folder.
  return fs::is_directory(Memory) && ::access(Memory.c_str(), W_OK) == 0
             ? Memory
             : fs::temp_directory_path();
}

}  // namespace

BatchRun RunBatchHere(const std::vector<std::string>& Parameters) {
  SetParameters(Parameters);
  std::ostringstream Output;
  // The batch prints to std::cout, so its buffer is swapped for the string's until the run ends.
  std::streambuf* Before = std::cout.rdbuf(Output.rdbuf());
  BatchRun Run;
  try {
    Run.Status = RunBatch();
  } catch (const StreamError& Error) {
    Run.Status = 1;
    // A stream error's context follows its message.
    Output << Error.what() << Error.Context() << '\n';
  } catch (const std::exception& Error) {
    Run.Status = 1;
    Output << Error.what() << '\n';
  }
  // Restored on every path that returns, whether the batch finished or threw.
  std::cout.rdbuf(Before);
  Run.Output = Output.str();
  return Run;
}

CutFigures CheckEveryCut(const std::string& Whole, const std::vector<std::string>& Switches,
                         CutOrder Order, std::size_t First, std::size_t Step) {
  ScratchDirectory Work(ArchivesFolder());
  const std::string WholeFile = Work.File("whole.YCF"), PartFile = Work.File("part.YCF");
  const std::string Archive = Work.File("arch"), ReferenceFolder = Work.File("reference");
  WriteWholeFile(WholeFile, Whole);
  const auto Ingest = [&](const std::string& Input, const std::string& Into) {
    std::vector<std::string> Parameters = {Input, "/sds:" + Into};
    Parameters.insert(Parameters.end(), Switches.begin(), Switches.end());
    return RunBatchHere(Parameters);
  };
  CutFigures Figures;
  // A failed reference run is counted but the cuts still run against whatever archive it left.
  if (Ingest(WholeFile, ReferenceFolder).Status != 0) ++Figures.FailedRuns;
  const std::map<std::string, std::string> Reference = Tree(ReferenceFolder);
  const std::set<std::string> ReferenceStarts = StartsOf(Reference);
  const auto Restore = [&] {
    fs::remove_all(Archive);
    fs::copy(ReferenceFolder, Archive, fs::copy_options::recursive);
  };
  // With the complete input first, the archive starts as the reference and is rebuilt only after a
  // cut changes it.
  if (Order == CutOrder::WholeFirst) Restore();

  // A trailing part block is never cut at, and the whole input is not a cut: 5000 bytes gives
  // Blocks 4 and cuts 1 to 3.
  const std::size_t Blocks = Whole.size() / kBlock;
  for (std::size_t Cut = First; Cut < Blocks; Cut += Step) {
    ++Figures.Cuts;
    WriteWholeFile(PartFile, Whole.substr(0, Cut * kBlock));
    std::vector<BatchRun> Runs;
    if (Order == CutOrder::PrefixFirst) {
      fs::remove_all(Archive);
      Runs.push_back(Ingest(PartFile, Archive));
      const std::set<std::string> Starts = StartsOf(Tree(Archive));
      // std::includes needs sorted ranges, which std::set gives.
      if (!std::includes(ReferenceStarts.begin(), ReferenceStarts.end(), Starts.begin(),
                         Starts.end()))
        ++Figures.ShortRecordsInside;
      Runs.push_back(Ingest(WholeFile, Archive));
    } else {
      Runs.push_back(Ingest(PartFile, Archive));
    }
    for (const BatchRun& Run : Runs) {
      if (Run.Status != 0) ++Figures.FailedRuns;
      Figures.OverlapLines += LinesStartingWith(Run.Output, "WARNING: records overlap");
    }
    const std::map<std::string, std::string> Held = Tree(Archive);
    // A matching archive still equals the reference, so the next WholeFirst cut needs no restore.
    if (Held == Reference) continue;
    ++Figures.Failed;
    Figures.FailedCuts.push_back(Cut);
    CountDifferences(Held, Reference, Figures);
    if (Order == CutOrder::WholeFirst) Restore();
  }
  return Figures;
}

}  // namespace drumlin::test
