// msd_cut: the records of a window of miniSEED files or of an SDS archive,
// taken out into one file. See man/man1/msd_cut.1.
#include <cstdio>
#include <string>
#include <vector>

#include "msd_cut/cut.h"
#include "msd_cut/options.h"

int main(int argc, char** argv) {
  const viewer::ParsedCut Parsed = viewer::ParseCutArguments({argv + 1, argv + argc});
  switch (Parsed.What) {
    case viewer::ParsedCut::Help: std::fputs(viewer::CutUsageText().c_str(), stdout); return 0;
    case viewer::ParsedCut::Version:
      std::printf("msd_cut (seismo-toolkit) %s\n", SEISMO_VERSION);
      return 0;
    case viewer::ParsedCut::UsageError:
      std::fprintf(stderr, "msd_cut: %s\nTry 'msd_cut --help' for more information.\n",
                   Parsed.Problem.c_str());
      return 2;
    case viewer::ParsedCut::Run: break;
  }
  return viewer::RunCut(Parsed.Chosen);
}
