#include "driver/batch.h"

#include <iostream>
#include <memory>
#include <optional>

#include "driver/archive_file.h"
#include "driver/archive_index_choice.h"
#include "driver/command_line.h"
#include "driver/convert_file.h"
#include "driver/input_order.h"
#include "driver/output_names.h"
#include "driver/switches.h"
#include "driver/usage_text.h"
#include "export/ini_file_name.h"

namespace drumlin {

int RunBatch() {
  const CommandLine Line = ReadCommandLine();
  switch (Line.What) {
    case CommandLine::Action::Usage: std::cout << UsageText(); return 0;
    case CommandLine::Action::Help: std::cout << HelpText(); return 0;
    case CommandLine::Action::Version: std::cout << Banner() << '\n'; return 0;
    case CommandLine::Action::Refuse:
      for (const std::string& Problem : Line.Problems) std::cerr << "DRUMLIN: " << Problem << '\n';
      std::cerr << "DRUMLIN: nothing converted; DRUMLIN --help lists the switches\n";
      return kUsageError;
    case CommandLine::Action::Convert: break;
  }
  IniFileName = SwitchValue(kExportFileSwitch, "");
  std::unique_ptr<ArchiveIndex> Index;
  std::string ToldAtStart;  // an index that could not be opened, told at once
  std::optional<SdsArchive> Archive;
  std::vector<CommandLine::Input> Inputs = Line.Inputs;
  if (FindSwitch(kArchiveSwitch)) {
    const std::string Folder = AbsoluteDirectory(SwitchValue(kArchiveSwitch, ""));
    Index = ChooseArchiveIndex(Folder);
    ToldAtStart = IndexProblem(Index.get());
    Archive.emplace(Folder, TellDayFile, Index.get());
    // The records of a day file reach its staging in time order, so that a
    // new day file is its staging file as it stands.
    OrderByRecordingTime(Inputs);
  }
  OutputNames Outputs;
  for (const CommandLine::Input& Input : Inputs) {
    // The log of a batch that is killed shows how far it got: every line
    // leaves when its file is done, and the name of the file under way.
    std::cout << "Converting " << Input.Name << std::endl;
    const std::string Path = Input.Directory + Input.Name;
    if (Archive)
      ArchiveFile(Path, *Archive);
    else
      ConvertFile(Path, Outputs);
    std::cout.flush();
  }
  // Every day file takes the run's records at once; each tells what it took.
  if (Archive) Archive->Commit();
  // The day files are archived whatever became of the index; a run that
  // could not keep it says so last and fails.
  const std::string Problem = IndexProblem(Index.get());
  if (!Problem.empty()) {
    std::cout.flush();
    if (Problem != ToldAtStart)
      std::cerr << "DRUMLIN: " << Problem << "; the archive's index is not kept\n";
    return 1;
  }
  return 0;
}

}  // namespace drumlin
