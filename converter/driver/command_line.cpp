/*
 * Turns the stored parameters into a CommandLine: a first parameter that asks for help or the
 * version ends the reading at once, and otherwise every parameter is matched against directory
 * listings as a file pattern. Inputs are collected without duplicates, and then switch
 * combinations are checked. Any problem turns the action into Refuse, and no problem makes it
 * Convert.
 */
#include "driver/command_line.h"

#include <unordered_set>

#include "driver/file_selection.h"
#include "driver/switches.h"

namespace drumlin {

namespace {

bool AsksForHelp(const std::string& Parameter) {
  return Parameter == "--help" || Parameter == "-h" || Parameter == "-?" || Parameter == "/?";
}

}  // namespace

CommandLine ReadCommandLine() {
  const std::vector<std::string>& Given = Parameters();
  CommandLine Line;
  // No parameters at all leaves the default action, Usage.
  if (Given.empty()) return Line;
  if (AsksForHelp(Given.front())) {
    Line.What = CommandLine::Action::Help;
    return Line;
  }
  if (Given.front() == "--version") {
    Line.What = CommandLine::Action::Version;
    return Line;
  }

  DirectoryListings Listings;
  // The key is the directory as given plus the entry name, so the same file named by two patterns
  // is converted only once, where its first pattern put it.
  std::unordered_set<std::string> Taken;  // a file named twice is converted once
  for (std::size_t I = 0; I < Given.size(); ++I) {
    const FilePattern Wanted = SplitFilePattern(Given[I]);
    const Selection Selected = Listings.Select(Wanted);
    // Parameter 1 is exempt: a first pattern that matches nothing is no problem. A later parameter
    // is accepted if it matches an entry or is a known switch.
    if (I > 0 && !Selected.MatchedAnything && !IsSwitch(Given[I]))
      Line.Problems.push_back(Given[I] + " is neither a switch of DRUMLIN's nor a file");
    // Names keep the listing order within a pattern, after the inputs of the earlier parameters.
    for (const std::string& Name : Selected.Names)
      if (Taken.insert(Wanted.Directory + Name).second)
        Line.Inputs.push_back({Wanted.Directory, Name});
  }
  // Both archive checks can add a problem to the same line.
  if (FindSwitch(kArchiveSwitch)) {
    if (SwitchValue(kArchiveSwitch, "").empty())
      Line.Problems.push_back("/sds: needs the archive's folder, as in /sds:/data/archive");
    if (FindSwitch(kOutputDirectorySwitch))
      Line.Problems.push_back(
          "/o: and /sds: exclude each other: records go to files or to an "
          "archive");
  }
  // /index: without /sds: is refused even when it is the only problem.
  if (FindSwitch(kIndexSwitch) && !FindSwitch(kArchiveSwitch))
    Line.Problems.push_back("/index: names the index of an archive: give /sds: with it");
  // Problems are collected for the whole line before deciding, so a refusal lists all of them at
  // once.
  Line.What = Line.Problems.empty() ? CommandLine::Action::Convert : CommandLine::Action::Refuse;
  return Line;
}

}  // namespace drumlin
