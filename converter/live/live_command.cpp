/*
 * Reads the command line as a batch does and returns at once where it is answered without
 * converting. Otherwise it gathers the archive folder, its account, the run switches and the
 * stream, done-folder and silence options into LiveOptions, and then follows into the archive.
 */
#include "live/live_command.h"

#include <memory>

#include "driver/archive_index_choice.h"
#include "driver/batch.h"
#include "driver/command_line.h"
#include "driver/output_names.h"
#include "driver/switches.h"
#include "export/ini_file_name.h"
#include "live/live_archive.h"

namespace drumlin {

int RunLiveArchive() {
  const CommandLine Line = ReadCommandLine();
  if (const std::optional<int> Status = AnswerWithoutConverting(Line)) return *Status;
  IniFileName = SwitchValue(kExportFileSwitch, "");
  LiveOptions Options;
  Options.Patterns = Line.Patterns;
  Options.Archive = AbsoluteDirectory(SwitchValue(kArchiveSwitch, ""));
  // The unique_ptr keeps the account alive for the whole follow, because Options holds only its
  // raw pointer.
  const std::unique_ptr<ArchiveIndex> Index = ChooseArchiveIndex(Options.Archive);
  Options.Index = Index.get();
  Options.Switches = RunSwitches::FromCommandLine();
  Options.ByStream = FindSwitch(kStreamsSwitch);
  if (FindSwitch(kDoneFolderSwitch)) Options.DoneFolder = SwitchValue(kDoneFolderSwitch, "");
  Options.SilentMinutes = SilentMinutes();
  return FollowIntoArchive(Options);
}

}  // namespace drumlin
