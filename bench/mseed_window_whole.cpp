// The like-for-like side of the benchmark of msd_cut: the records of a
// window taken out of day files by libmseed alone, reading every record of
// each file (ms_readmsr_r, headers only) and writing those that reach into
// the window to a new file, as a reader without a search does. Prints the
// records written.
//
//   mseed_window_whole OUT START END file...     START and END as libmseed reads
//                                                time text (2024-05-16T12:00:00)
#include <libmseed.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: mseed_window_whole OUT START END file...\n");
    return 2;
  }
  const hptime_t Start = ms_timestr2hptime(argv[2]), End = ms_timestr2hptime(argv[3]);
  std::FILE* Out = std::fopen(argv[1], "wb");
  if (!Out || Start == HPTERROR || End == HPTERROR) return 1;
  long long Written = 0;
  for (int I = 4; I < argc; ++I) {
    MSFileParam* File = nullptr;
    MSRecord* Record = nullptr;
    int Status;
    while ((Status = ms_readmsr_r(&File, &Record, argv[I], -1, nullptr, nullptr, 1, 0, 0)) ==
           MS_NOERROR) {
      if (msr_endtime(Record) >= Start && Record->starttime < End) {
        std::fwrite(Record->record, 1, static_cast<std::size_t>(Record->reclen), Out);
        ++Written;
      }
    }
    ms_readmsr_r(&File, &Record, nullptr, 0, nullptr, nullptr, 0, 0, 0);
    if (Status != MS_ENDOFFILE) {
      std::fprintf(stderr, "mseed_window_whole: %s: %s\n", argv[I], ms_errorstr(Status));
      return 1;
    }
  }
  if (std::fclose(Out) != 0) return 1;
  std::printf("%lld records\n", Written);
  return 0;
}
