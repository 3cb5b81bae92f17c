/*
 * Turns msd_serve's arguments into a ParsedServe. Split divides them into named items, using the
 * list of options that take a value. Each item is checked in turn and written into ServeOptions.
 * The check between the two limits and the default index path come only after every item is read.
 * The first problem stops parsing and comes back as a UsageError with its message, while --help
 * and --version return at once.
 */
#include "msd_serve/serve_options.h"

#include <sys/stat.h>

#include <charconv>

#include "common/command_line.h"

namespace viewer {

std::string ServeUsageText() {
  return "usage: msd_serve --sds DIR [--listen ADDRESS:PORT] [--index FILE|postgresql://...]\n"
         "                 [limits...]\n"
         "\n"
         "Serves the SDS archive DIR by the FDSN web services: fdsnws-dataselect 1.1\n"
         "(whole records, unchanged) and fdsnws-availability 1.0 (from the archive's time\n"
         "series index), with a page for people at /. Reads the archive; never writes.\n"
         "Ends on SIGTERM or SIGINT once the requests in flight are answered (5 s at most).\n"
         "\n"
         "  --sds DIR             the archive to serve\n"
         "  --listen ADDRESS:PORT where to listen (127.0.0.1:8080); [::1]:8080 for IPv6,\n"
         "                        port 0 for any free one\n"
         "  --index FILE|URL      the time series index (DIR/timeseries.sqlite)\n"
         "  --workers N           worker threads (8)\n"
         "  --max-requests N      requests answered at once; more get 503 (64)\n"
         "  --max-connections N   connections open at once; more are refused (512)\n"
         "  --idle-timeout S      a connection silent S seconds is closed (10)\n"
         "  --answer-timeout S    an answer still going after S seconds is cut off (600)\n"
         "  --max-stream-days N   day files one request may ask for; more get 413 (10000)\n"
         "  --help                show this text\n"
         "  --version             show the version\n"
         "\n"
         "Exit status: 0 after SIGTERM or SIGINT, 1 when the archive cannot be read or\n"
         "the address cannot be listened on, 2 for a usage error.\n";
}

namespace {

// These are the options that take a value. They are given to Split, and checked again when a
// numeric option's value is refused, so that such a value gets the whole-number message rather
// than "unknown option".
const std::vector<std::string> kTakingValues = {
    "--sds",          "--listen",         "--index",
    "--workers",      "--max-requests",   "--max-connections",
    "--idle-timeout", "--answer-timeout", "--max-stream-days"};

// A whole number from 1 to Most.
bool Count(const std::string& Text, unsigned long Most, unsigned long& Value) {
  // The check below also needs from_chars to have used every character and the result to be in
  // range. So "8" gives 8, while "8x", "", "0", "-3", anything above Most and anything beyond
  // unsigned long are refused.
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  return Error == std::errc() && End == Text.data() + Text.size() && Value >= 1 && Value <= Most;
}

}  // namespace

ParsedServe ParseServeArguments(const std::vector<std::string>& Arguments) {
  ParsedServe Result;
  ServeOptions& O = Result.Chosen;
  // Every failure goes through here: it marks the result a usage error and returns a copy, with
  // whatever options were stored in Chosen so far.
  const auto Fail = [&Result](std::string Problem) {
    Result.What = ParsedServe::UsageError;
    Result.Problem = std::move(Problem);
    return Result;
  };
  const SplitCommandLine Line = Split(Arguments, kTakingValues);
  if (!Line.Problem.empty()) return Fail(Line.Problem);
  for (const CommandLineItem& Item : Line.Items) {
    unsigned long N = 0;
    const auto Number = [&](unsigned long Most) { return Count(Item.Value, Most, N); };
    // Items are taken in order, so --help after a bad option is never reached, while --help before
    // one wins.
    if (Item.Operand) return Fail("unexpected operand " + Item.Value);
    if (Item.Name == "--help") {
      Result.What = ParsedServe::Help;
      return Result;
    }
    if (Item.Name == "--version") {
      Result.What = ParsedServe::Version;
      return Result;
    }
    if (Item.Name == "--sds") {
      O.Settings.Archive = Item.Value;
    } else if (Item.Name == "--listen") {
      O.Listen = Item.Value;
    } else if (Item.Name == "--index") {
      O.Settings.Index = Item.Value;
    } else if (Item.Name == "--workers" && Number(256)) {
      O.Limits.Workers = static_cast<unsigned>(N);
    } else if (Item.Name == "--max-requests" && Number(100000)) {
      O.Limits.MostRequests = static_cast<unsigned>(N);
    } else if (Item.Name == "--max-connections" && Number(100000)) {
      O.Limits.MostConnections = static_cast<unsigned>(N);
    } else if (Item.Name == "--idle-timeout" && Number(86400)) {
      O.Limits.IdleSeconds = static_cast<unsigned>(N);
    } else if (Item.Name == "--answer-timeout" && Number(86400)) {
      O.Limits.AnswerSeconds = static_cast<unsigned>(N);
    } else if (Item.Name == "--max-stream-days" && Number(100000000)) {
      O.Settings.MostStreamDays = N;
    } else if (Item.Name.starts_with("--") && std::find(kTakingValues.begin(), kTakingValues.end(),
                                                        Item.Name) != kTakingValues.end()) {
      return Fail(Item.Name + " takes a whole number from 1 on: " + Item.Value);
    } else {
      return Fail("unknown option " + Item.Name);
    }
  }
  if (O.Settings.Archive.empty()) return Fail("the archive is needed: --sds DIR");
  // This is checked after the loop, so the two limits may come in either order; --max-requests
  // 1000 with --max-connections 512 is refused.
  if (O.Limits.MostConnections < O.Limits.MostRequests)
    return Fail("--max-connections must be at least --max-requests");
  // The default index is derived only once the whole line is read, so it follows the archive
  // wherever --sds appears.
  if (O.Settings.Index.empty()) O.Settings.Index = O.Settings.Archive + "/timeseries.sqlite";
  return Result;
}

}  // namespace viewer
