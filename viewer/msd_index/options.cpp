/*
 * Turns msd_index's arguments into a ParsedIndex by splitting the command line, with --index,
 * --older and --select taking values, then filling IndexOptions in one pass over the items. How
 * the options combine is checked only after the pass. --help and --version end the pass at once,
 * before any later item is looked at. Every other failure returns UsageError with a problem text
 * and empty options, and IndexUsageText is the matching help.
 */
#include "msd_index/options.h"

#include <cstdlib>

#include "common/command_line.h"

namespace viewer {

ParsedIndex ParseIndexArguments(const std::vector<std::string>& Arguments) {
  ParsedIndex Result;
  // Split is told which options take a value, and any problem it reports becomes a usage error
  // carrying its text.
  const SplitCommandLine Line = Split(Arguments, {"--index", "--older", "--select"});
  if (!Line.Problem.empty()) return {ParsedIndex::UsageError, {}, Line.Problem};
  IndexOptions& O = Result.Chosen;
  int Tasks = 0;
  for (const CommandLineItem& Item : Line.Items) {
    if (Item.Operand) {
      // A second operand is refused, so "msd_index a b" fails rather than keeping the last archive
      // named.
      if (!O.Archive.empty()) return {ParsedIndex::UsageError, {}, "one archive at a time"};
      O.Archive = Item.Value;
    } else if (Item.Name == "--help" || Item.Name == "-h") {
      // Returning here means later items are never checked: "msd_index --help --bogus" still asks
      // for help.
      Result.What = ParsedIndex::Help;
      return Result;
    } else if (Item.Name == "--version") {
      Result.What = ParsedIndex::Version;
      return Result;
    } else if (Item.Name == "--check") {
      // Every task option adds to Tasks, so even the same one given twice ("--check --check")
      // counts 2 and is refused below.
      O.What = IndexOptions::Task::Check;
      ++Tasks;
    } else if (Item.Name == "--rebuild") {
      O.What = IndexOptions::Task::Rebuild;
      ++Tasks;
    } else if (Item.Name == "--streams") {
      O.What = IndexOptions::Task::Streams;
      ++Tasks;
    } else if (Item.Name == "--quiet" || Item.Name == "-q") {
      O.Quiet = true;
    } else if (Item.Name == "--index") {
      O.Index = Item.Value;
    } else if (Item.Name == "--select") {
      const std::optional<StreamPattern> P = StreamPattern::Parse(Item.Value);
      // Parse gives no value when the text is not a pattern, which becomes a usage error quoting
      // the text.
      if (!P)
        return {ParsedIndex::UsageError,
                {},
                "--select: not NET.STA.LOC.CHA (e.g. XX.DM01..HH?): " + Item.Value};
      O.Streams.push_back(*P);
    } else if (Item.Name == "--older") {
      char* End = nullptr;
      const double Minutes = std::strtod(Item.Value.c_str(), &End);
      // strtod must consume the whole value: with "5x" End stops at 'x' and the value is refused.
      // An empty value is tested separately because strtod reads it as 0 with End already at the
      // terminator. Since NaN compares false, !(Minutes >= 0) refuses NaN as well as negatives.
      if (Item.Value.empty() || *End != '\0' || !(Minutes >= 0))
        return {ParsedIndex::UsageError, {}, "--older: not a number of minutes: " + Item.Value};
      O.OlderMinutes = Minutes;
    } else {
      return {ParsedIndex::UsageError, {}, "unknown option " + Item.Name};
    }
  }
  // The three tasks exclude each other; with none given, What stays Update.
  if (Tasks > 1)
    return {ParsedIndex::UsageError, {}, "--check, --rebuild and --streams exclude each other"};
  // OlderMinutes is optional, so this asks whether --older was given at all; "--older 0" counts
  // too.
  if ((O.OlderMinutes || !O.Streams.empty()) && O.What != IndexOptions::Task::Streams)
    return {ParsedIndex::UsageError, {}, "--older and --select go with --streams"};
  // DIR may be left out only when --streams reads an index named by --index. Every other task
  // needs the archive.
  if (O.Archive.empty() && !(O.What == IndexOptions::Task::Streams && !O.Index.empty()))
    return {ParsedIndex::UsageError, {}, "no archive named"};
  return Result;
}

std::string IndexUsageText() {
  // Help text for --help; the exit statuses it lists are set by the caller, not here.
  return "Usage: msd_index [OPTION]... DIR\n"
         "Keeps the time series index of the SDS archive DIR (DIR/timeseries.sqlite):\n"
         "brings it up to date, reading only the day files that changed.\n"
         "\n"
         "  --check               compare index and day files; name every difference\n"
         "                        (exit status 1 when there is one)\n"
         "  --rebuild             make the index anew (a damaged or foreign one too)\n"
         "  --streams             a line per stream from the index: codes, earliest,\n"
         "                        latest, age of the latest sample, gaps in its last day\n"
         "  --older MIN           with --streams: only streams whose latest sample is\n"
         "                        older than MIN minutes (exit status 1 when any)\n"
         "  --select NET.STA.LOC.CHA\n"
         "                        with --streams: only these streams (? and *)\n"
         "  --index WHERE         the index in PostgreSQL (postgresql://...) or another\n"
         "                        SQLite file instead of DIR/timeseries.sqlite\n"
         "  -q, --quiet           no progress line on a terminal\n"
         "  --help, --version\n"
         "\n"
         "Exit status: 0 done, 1 a day file could not be read, the index differs,\n"
         "cannot be kept or a stream is older than --older, 2 a usage error.\n"
         "See man msd_index.\n";
}

}  // namespace viewer
