// msd_list: the records of miniSEED files, one line each, read with
// libmseed. See man/man1/msd_list.1.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/record_reader.h"
#include "msd_list/record_lines.h"

namespace {

// Text printed by --help.
const char kUsage[] =
    "usage: msd_list FILE...\n"
    "\n"
    "Lists the miniSEED data records of each file as libmseed reads them, one line\n"
    "each: number, byte offset, stream, start (UTC), sample rate, samples, record\n"
    "length, encoding, and for Steim records whether the first and last samples\n"
    "equal the frame's X0 and Xn (intact or MISMATCH); then the file's records and\n"
    "samples. Parts that cannot be read are named on standard error.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "Exit status: 0 when every file was read whole and every Steim record is\n"
    "intact, 1 otherwise, 2 for a usage error.\n";

int UsageError(const std::string& Problem) {
  // Names the problem on standard error and gives exit status 2, which main returns.
  std::fprintf(stderr, "msd_list: %s\nTry 'msd_list --help' for more information.\n",
               Problem.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // No option takes a value, so every option is a plain flag.
  const viewer::SplitCommandLine Line = viewer::Split({argv + 1, argv + argc}, {});
  if (!Line.Problem.empty()) return UsageError(Line.Problem);
  std::vector<std::string> Files;
  for (const viewer::CommandLineItem& Item : Line.Items) {
    if (Item.Operand) {
      Files.push_back(Item.Value);
    } else if (Item.Name == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (Item.Name == "--version") {
      std::printf("msd_list (seismo-toolkit) %s\n", SEISMO_VERSION);
      return 0;
    } else {
      return UsageError("unknown option " + Item.Name);
    }
  }
  // Only now, after all items, is a missing file an error, so --help or --version alone still
  // work.
  if (Files.empty()) return UsageError("no file to list");

  bool Failed = false;
  // RecordReader calls this for each part of a file it cannot read. Standard output is flushed
  // first so the error follows the lines already printed when both go to one place. Any call makes
  // the exit status 1.
  const viewer::ProblemReport Report = [&](const std::string& Path, const std::string& Reason) {
    Failed = true;
    std::fflush(stdout);
    std::fprintf(stderr, "msd_list: %s: %s\n", Path.c_str(), Reason.c_str());
  };
  for (const std::string& Path : Files) {
    // Each file starts with its path and the column heading, even if no record can be read.
    std::printf("%s\n%s\n", Path.c_str(), viewer::HeadingLine().c_str());
    viewer::RecordReader Reader(Path, Report);
    int64_t Records = 0, Samples = 0;
    while (Reader.Next()) {
      const MSRecord& R = Reader.Header();
      const bool Steim = R.encoding == DE_STEIM1 || R.encoding == DE_STEIM2;
      const viewer::SteimCheck Check =
          viewer::CheckSteim(R, Steim && R.samplecnt > 0 ? Reader.Decode() : nullptr);
      // A mismatch or undecodable record makes the exit status 1 but is still listed.
      if (Check == viewer::SteimCheck::Mismatch || Check == viewer::SteimCheck::Undecodable)
        Failed = true;
      // Records is incremented before printing, so numbering starts at 1 in each file.
      std::printf("%s\n", viewer::RecordLine(++Records, Reader.Offset(), R, Check).c_str());
      Samples += R.samplecnt;
    }
    // Per-file totals, with "record" and "sample" in the singular only for a count of exactly 1.
    std::printf("  %" PRId64 " %s, %" PRId64 " %s\n", Records, Records == 1 ? "record" : "records",
                Samples, Samples == 1 ? "sample" : "samples");
  }
  return Failed ? 1 : 0;
}
