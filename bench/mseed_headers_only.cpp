// The like-for-like side of msd_index's benchmark: every file below a folder
// (hidden names left out) read by libmseed alone, record by record, each
// record's header parsed and its samples left packed (ms_readmsr_r without
// decoding), and nothing else done with them. Prints the files and records
// read.
//
//   mseed_headers_only DIR
#include <libmseed.h>

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mseed_headers_only DIR\n");
    return 2;
  }
  ms_loginit(nullptr, nullptr, nullptr, nullptr);
  long long Files = 0, Records = 0;
  for (auto It = std::filesystem::recursive_directory_iterator(argv[1]);
       It != std::filesystem::recursive_directory_iterator(); ++It) {
    const std::string Name = It->path().filename().string();
    if (Name[0] == '.' || Name.rfind("timeseries.sqlite", 0) == 0) {
      if (It->is_directory()) It.disable_recursion_pending();
      continue;
    }
    if (!It->is_regular_file()) continue;
    ++Files;
    MSFileParam* File = nullptr;
    MSRecord* Record = nullptr;
    const std::string Path = It->path().string();
    while (ms_readmsr_r(&File, &Record, Path.c_str(), -1, nullptr, nullptr, 1, 0, 0) == MS_NOERROR)
      ++Records;
    ms_readmsr_r(&File, &Record, nullptr, 0, nullptr, nullptr, 0, 0, 0);
  }
  std::printf("%lld files, %lld records\n", Files, Records);
  return 0;
}
