#include "driver/archive_file.h"

#include <iostream>

#include "archive/record_place.h"
#include "driver/block_loop.h"
#include "driver/input_file.h"
#include "records/record_output.h"
#include "records/record_run.h"

namespace drumlin {

namespace {

// Records staged at a time. Every batch costs a visit to each of its day
// files' staging, and the records of a batch touch fresh memory once per
// process: an input of an hour or so goes in batches of the output's
// buffer, a long recording in batches four times as large, which still
// stay in the processor's cache.
std::size_t BatchRecords(uint64_t InputSize) {
  constexpr uint64_t kLongInput = 16 * 1024 * 1024;
  return RecordOutput::kDefaultCapacity * (InputSize >= kLongInput ? 4 : 1);
}

// The day files a line names before it only counts the rest.
constexpr std::size_t kDayFilesNamed = 3;

const char* Records(uint64_t Count) { return Count == 1 ? " record" : " records"; }

}  // namespace

void TellRefused(const std::string& InputName, const InputReport::Refusal& Refused) {
  if (Refused.ByCodes)
    std::cout << "ERROR: " << InputName << ": stream " << Refused.Stream << " (" << Refused.Reason
              << ") not archived; give /net: or an export parameters entry\n";
  else
    std::cout << "ERROR: " << InputName << ": stream " << Refused.Stream
              << " not archived: " << Refused.Reason << '\n';
}

void TellStaged(const std::string& InputName, const InputReport& Report) {
  for (const InputReport::Refusal& Refused : Report.Refused) TellRefused(InputName, Refused);
  std::cout << "Staged " << Report.Staged << Records(Report.Staged);
  for (std::size_t I = 0; I < Report.DayFiles.size() && I < kDayFilesNamed; ++I)
    std::cout << (I == 0 ? " for " : ", ") << Report.DayFiles[I];
  if (Report.DayFiles.size() > kDayFilesNamed)
    std::cout << " and " << Report.DayFiles.size() - kDayFilesNamed << " more day files";
  std::cout << "; " << Report.AlreadyThere << " already archived\n";
}

void ArchiveFile(const std::string& InputName, SdsArchive& Archive) {
  InputFile Input(InputName);
  if (!Input.IsOpen()) {
    std::cout << "ERROR: unable to open file " << InputName << '\n';
    return;
  }
  ArchiveIngest Ingest(Archive);
  RecordOutput Output(Ingest, BatchRecords(Input.Size()), RecordOutput::Leaving::WhenFull);
  Output.CollectRecords(true);
  RecordRun Run(Output);
  ConvertBlocks(InputName, Input, Output, Run, RunSwitches::FromCommandLine());
  Output.WriteAll();
  TellStaged(InputName, Ingest.Report());
  // A file that ends in part of a block is still being written, as a rule:
  // its last record goes in with a later run (or with /watch, at once).
  if (const std::size_t Part = Input.PartBlock(); Part > 0 && Input.ReadError() == 0)
    std::cout << "WARNING: " << InputName << " ends in " << Part
              << " bytes that are no whole block (a file still being written?): they wait for "
                 "a later run\n";
}

void TellOverlaps(const std::string& Name, const DayFileChange& Change) {
  if (Change.Overlaps == 1)
    std::cout << "WARNING: records overlap in " << Name << ": " << TimeOfDayText(Change.OverlapFrom)
              << " to " << TimeOfDayText(Change.OverlapTo) << '\n';
  else if (Change.Overlaps > 1)
    std::cout << "WARNING: records overlap in " << Name << " at " << Change.Overlaps
              << " places from " << TimeOfDayText(Change.OverlapFrom) << " to "
              << TimeOfDayText(Change.OverlapTo) << '\n';
}

void TellDayFile(const std::string& Name, const DayFileChange& Change) {
  TellOverlaps(Name, Change);
  std::cout << "Archived " << Change.Added << Records(Change.Added) << " in " << Name;
  switch (Change.How) {
    case DayFileChange::Kind::Created: std::cout << " (new day file)"; break;
    case DayFileChange::Kind::Appended: std::cout << " (appended)"; break;
    case DayFileChange::Kind::Merged: std::cout << " (merged)"; break;
    case DayFileChange::Kind::Unchanged: break;
  }
  if (Change.Replaced > 0)
    std::cout << ", in place of " << Change.Replaced << " shorter" << Records(Change.Replaced);
  std::cout << "; " << Change.AlreadyThere << " already there" << std::endl;
}

}  // namespace drumlin
