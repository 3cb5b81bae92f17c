#include "driver/command_line.h"

#include <unordered_set>

#include "driver/file_selection.h"
#include "driver/switches.h"

namespace drumlin {

namespace {

bool AsksForHelp(const std::string& Parameter) {
  return Parameter == "--help" || Parameter == "-h" || Parameter == "-?" || Parameter == "/?";
}

void CheckArchiveSwitches(CommandLine& Line) {
  if (!FindSwitch(kArchiveSwitch)) return;
  if (SwitchValue(kArchiveSwitch, "").empty())
    Line.Problems.push_back("/sds: needs the archive's folder, as in /sds:/data/archive");
  if (FindSwitch(kOutputDirectorySwitch))
    Line.Problems.push_back(
        "/o: and /sds: exclude each other: records go to files or to an "
        "archive");
}

// "/watch": the patterns to follow and the switches that must go with them.
CommandLine ReadWatchCommandLine(const std::vector<std::string>& Given) {
  CommandLine Line;
  for (std::size_t I = 0; I < Given.size(); ++I)
    if (I == 0 || !IsSwitch(Given[I])) Line.Patterns.push_back(Given[I]);
  if (!FindSwitch(kArchiveSwitch))
    Line.Problems.push_back(
        "/watch needs /sds:: it keeps an archive up to date as the digitisers write, "
        "as in /sds:/data/archive");
  if (FindSwitch(kOutputDirectorySwitch))
    Line.Problems.push_back(
        "/watch does not go with /o:: it puts records into the day files of an archive "
        "(/sds:) as they fill, never into a file per input");
  CheckArchiveSwitches(Line);
  if (FindSwitch(kDoneFolderSwitch) && SwitchValue(kDoneFolderSwitch, "").empty())
    Line.Problems.push_back("/done: needs a folder, as in /done:/data/ycf-done");
  if (FindSwitch(kSilentSwitch) && !SilentMinutes())
    Line.Problems.push_back(
        "/silent: needs a number of minutes above 0, as in /silent:10 or /silent:0.5");
  Line.What = Line.Problems.empty() ? CommandLine::Action::Convert : CommandLine::Action::Refuse;
  return Line;
}

}  // namespace

CommandLine ReadCommandLine() {
  const std::vector<std::string>& Given = Parameters();
  CommandLine Line;
  if (Given.empty()) return Line;
  if (AsksForHelp(Given.front())) {
    Line.What = CommandLine::Action::Help;
    return Line;
  }
  if (Given.front() == "--version") {
    Line.What = CommandLine::Action::Version;
    return Line;
  }

  if (FindSwitch(kWatchSwitch)) return ReadWatchCommandLine(Given);

  DirectoryListings Listings;
  std::unordered_set<std::string> Taken;  // a file named twice is converted once
  for (std::size_t I = 0; I < Given.size(); ++I) {
    const FilePattern Wanted = SplitFilePattern(Given[I]);
    const Selection Selected = Listings.Select(Wanted);
    if (I > 0 && !Selected.MatchedAnything && !IsSwitch(Given[I]))
      Line.Problems.push_back(Given[I] + " is neither a switch of DRUMLIN's nor a file");
    for (const std::string& Name : Selected.Names)
      if (Taken.insert(Wanted.Directory + Name).second)
        Line.Inputs.push_back({Wanted.Directory, Name});
  }
  CheckArchiveSwitches(Line);
  for (const char* Live : {kDoneFolderSwitch, kSilentSwitch})
    if (FindSwitch(Live))
      Line.Problems.push_back(std::string(Live) +
                              " goes with /watch only: it tells how inputs are followed");
  if (FindSwitch(kIndexSwitch) && !FindSwitch(kArchiveSwitch))
    Line.Problems.push_back("/index: names the index of an archive: give /sds: with it");
  Line.What = Line.Problems.empty() ? CommandLine::Action::Convert : CommandLine::Action::Refuse;
  return Line;
}

}  // namespace drumlin
