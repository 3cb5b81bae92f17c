/*
 * Builds a DataChoice from options: TakeChoiceOption for each option, then ChoiceProblem once the
 * command line is read. ChooseFiles then lists what to read. ChooseFiles dereferences Start and
 * End for an archive, so ChoiceProblem must have passed first. Named files are read whole, from
 * byte 0 with no stop. An archive's day files each start at the offset found for the window's
 * start and stop at its end.
 */
#include "common/data_choice.h"

#include <cstdio>

#include "common/day_file_search.h"
#include "common/input_files.h"
#include "common/plural.h"
#include "common/sds_day_files.h"

namespace viewer {

const std::vector<std::string> kChoiceOptions = {"--sds", "--select", "--start", "--end"};

FilesToRead ChooseFiles(const DataChoice& Choice) {
  FilesToRead Result;
  if (Choice.Archive.empty()) {
    InputFiles Found = FindInputFiles(Choice.Inputs);
    for (std::string& Path : Found.Files) Result.Files.push_back({std::move(Path), 0, {}});
    Result.Problems = std::move(Found.Problems);
    Result.Skipped = std::move(Found.Skipped);
    return Result;
  }
  // Unchecked here: ChoiceProblem rejects --sds without both --start and --end.
  const Interval Window{*Choice.Start, *Choice.End};
  DayFiles Found = FindDayFiles(Choice.Archive, Choice.Streams, Window);
  for (std::string& Path : Found.Files) {
    // The search finds the first record that can reach into the window, so bytes before it are
    // never read.
    const int64_t From = FindWindowStart(Path, Window.Start).Offset;
    Result.Files.push_back({std::move(Path), From, Window.End});
  }
  Result.Problems = std::move(Found.Problems);
  return Result;
}

void TellFolderProblems(const char* Program, const FilesToRead& Found,
                        const ProblemReport& Report) {
  for (const auto& [Folder, Reason] : Found.Problems) Report(Folder, Reason);
  // Only the first file left out is named, followed by ", ..." when there are more.
  if (!Found.Skipped.empty())
    std::fprintf(stderr, "%s: note: left out %s in the folders that are not miniSEED (%s%s)\n",
                 Program,
                 Plural(static_cast<int64_t>(Found.Skipped.size()), "file", "files").c_str(),
                 Found.Skipped.front().c_str(), Found.Skipped.size() > 1 ? ", ..." : "");
}

bool TakeChoiceOption(const std::string& Name, const std::string& Value, DataChoice& Choice,
                      std::string& Problem) {
  if (Name == "--sds") {
    // Archive is set even when empty; the returned false reports it.
    if (Value.empty()) Problem = "--sds needs the archive's folder";
    Choice.Archive = Value;
  } else if (Name == "--select") {
    // Each --select adds a pattern, so repeated ones widen the choice.
    const std::optional<StreamPattern> Pattern = StreamPattern::Parse(Value);
    if (!Pattern)
      Problem = "--select: not NET.STA.LOC.CHA (e.g. XX.DM01..HH?): " + Value;
    else
      Choice.Streams.push_back(*Pattern);
  } else if (Name == "--start" || Name == "--end") {
    const std::optional<Instant> T = ParseIsoTime(Value);
    if (!T)
      Problem = Name + ": not an ISO time (e.g. 2024-05-01T12:00:00): " + Value;
    else
      (Name == "--start" ? Choice.Start : Choice.End) = *T;
  }
  // Problem is not cleared here, so it must be empty on entry; a name outside kChoiceOptions
  // leaves it untouched and gives true.
  return Problem.empty();
}

std::string ChoiceProblem(const DataChoice& Choice) {
  // Checked before the archive rules, so equal or reversed times are refused for files and
  // archives alike.
  if (Choice.Start && Choice.End && *Choice.End <= *Choice.Start)
    return "--end must lie after --start";
  if (!Choice.Archive.empty()) {
    if (!Choice.Inputs.empty()) return "--sds reads an archive: name no files or folders with it";
    if (!Choice.Start || !Choice.End) return "--sds needs the window: --start and --end";
    return "";
  }
  // Without --sds the window is optional.
  if (Choice.Inputs.empty()) return "no file or folder to read";
  return "";
}

std::string ChoiceUsage() {
  return "  --start TIME          start of the window (UTC), e.g. 2024-05-01T12:00:00\n"
         "  --end TIME            end of the window (UTC)\n"
         "  --select NET.STA.LOC.CHA\n"
         "                        only the streams of these codes; ? and * as in file\n"
         "                        names (XX.DM01..HH?); may be given more than once\n"
         "  --sds DIR             read the day files of the SDS archive DIR that hold the\n"
         "                        window (needs --start and --end) instead of files\n";
}

}  // namespace viewer
