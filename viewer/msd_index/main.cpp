// msd_index: keeps, checks and shows the time series index of an SDS
// archive. See man/man1/msd_index.1.
#include <cstdio>
#include <string>
#include <vector>

#include "msd_index/index_run.h"
#include "msd_index/options.h"

int main(int argc, char** argv) {
  // The program's name is left out of the arguments.
  const viewer::ParsedIndex Parsed = viewer::ParseIndexArguments({argv + 1, argv + argc});
  switch (Parsed.What) {
    // Help and version go to standard output with status 0.
    case viewer::ParsedIndex::Help: std::fputs(viewer::IndexUsageText().c_str(), stdout); return 0;
    case viewer::ParsedIndex::Version:
      std::printf("msd_index (seismo-toolkit) %s\n", SEISMO_VERSION);
      return 0;
    case viewer::ParsedIndex::UsageError:
      std::fprintf(stderr, "msd_index: %s\nTry 'msd_index --help' for more information.\n",
                   Parsed.Problem.c_str());
      // Status 2 keeps usage errors apart from RunIndex's status 1.
      return 2;
    case viewer::ParsedIndex::Run: break;
  }
  // Only a Run reaches here; its status is RunIndex's.
  return viewer::RunIndex(Parsed.Chosen);
}
