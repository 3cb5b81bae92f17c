/*
 * Builds msd_cut's usage text from its own lines and the shared ChoiceUsage text, and reads its
 * command line. Split is given every option name that takes a value; the items are then walked in
 * order, the shared choice options going to TakeChoiceOption. What is required is checked only
 * after the walk, so options may come in any order.
 */
#include "msd_cut/options.h"

#include <algorithm>

#include "common/command_line.h"

namespace viewer {

std::string CutUsageText() {
  return "usage: msd_cut -o OUT.msd --start TIME --end TIME [--select NET.STA.LOC.CHA]...\n"
         "               (--sds DIR | FILE_OR_FOLDER...)\n"
         "\n"
         "Writes every miniSEED record that holds a sample inside the window [start,\n"
         "end) into one file, unchanged (no sample is packed anew), each once, sorted by\n"
         "stream and start time. Folders are searched for miniSEED files; with --sds only\n"
         "the archive's day files of the window are read. The output is written whole or\n"
         "not at all; one line per stream tells its records, samples, span and gaps.\n"
         "\n"
         "  -o, --output FILE     the miniSEED file to write\n" +
         ChoiceUsage() +
         "  --help                show this text\n"
         "  --version             show the version\n"
         "\n"
         "Exit status: 0 when every file was read and the output written, 1 when a file\n"
         "could not be read whole, nothing was selected or the output could not be\n"
         "written, 2 for a usage error.\n";
}

ParsedCut ParseCutArguments(const std::vector<std::string>& Arguments) {
  ParsedCut Result;
  CutOptions& O = Result.Chosen;
  // Every usage error goes through this lambda, which sets What and Problem and returns a copy of
  // Result.
  const auto Fail = [&Result](std::string Problem) {
    Result.What = ParsedCut::UsageError;
    Result.Problem = std::move(Problem);
    return Result;
  };
  // The names that take a value: -o and its long form plus every shared choice option.
  std::vector<std::string> TakingValues = {"-o", "--output"};
  TakingValues.insert(TakingValues.end(), kChoiceOptions.begin(), kChoiceOptions.end());
  const SplitCommandLine Line = Split(Arguments, TakingValues);
  if (!Line.Problem.empty()) return Fail(Line.Problem);
  for (const CommandLineItem& Item : Line.Items) {
    std::string Problem;
    if (Item.Operand) {
      O.Data.Inputs.push_back(Item.Value);
    } else if (Item.Name == "--help") {
      Result.What = ParsedCut::Help;
      return Result;
    } else if (Item.Name == "--version") {
      Result.What = ParsedCut::Version;
      return Result;
    } else if (Item.Name == "-o" || Item.Name == "--output") {
      // An empty value is refused here rather than left to fail when the file is made.
      if (Item.Value.empty()) return Fail("-o needs a file name");
      O.Output = Item.Value;
    } else if (std::find(kChoiceOptions.begin(), kChoiceOptions.end(), Item.Name) !=
               kChoiceOptions.end()) {
      // The shared options fill O.Data; TakeChoiceOption gives the reason when one is refused.
      if (!TakeChoiceOption(Item.Name, Item.Value, O.Data, Problem)) return Fail(Problem);
    } else {
      // Any name not handled above, such as "--bogus".
      return Fail("unknown option " + Item.Name);
    }
  }
  // The output is checked first, then the window, then the shared choice as a whole.
  if (O.Output.empty()) return Fail("no output named (-o OUT.msd)");
  if (!O.Data.Start || !O.Data.End) return Fail("the window is needed: --start and --end");
  if (const std::string Problem = ChoiceProblem(O.Data); !Problem.empty()) return Fail(Problem);
  return Result;
}

}  // namespace viewer
