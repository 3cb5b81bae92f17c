// Test support: a miniSEED file read by libmseed alone (not by the
// viewers' reader), one line per record: its stream, start (microseconds
// since 1970), sample count, record length and the sum of its decoded
// samples. Exit status 1 when libmseed cannot read the file to its end.
//
//   mseed_summary FILE
#include <libmseed.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mseed_summary FILE\n");
    return 2;
  }
  MSRecord* Msr = nullptr;
  int Status;
  long long Records = 0;
  while ((Status = ms_readmsr(&Msr, argv[1], 0, nullptr, nullptr, 1, 1, 0)) == MS_NOERROR) {
    char Stream[64];
    msr_srcname(Msr, Stream, 0);
    long long Sum = 0;
    for (int64_t I = 0; I < Msr->numsamples; ++I)
      Sum += static_cast<const int32_t*>(Msr->datasamples)[I];
    if (Msr->numsamples != Msr->samplecnt) Status = MS_GENERROR;
    std::printf("%s %lld %lld %d %lld\n", Stream, static_cast<long long>(Msr->starttime),
                static_cast<long long>(Msr->samplecnt), Msr->reclen, Sum);
    ++Records;
  }
  ms_readmsr(&Msr, nullptr, 0, nullptr, nullptr, 0, 0, 0);
  if (Status != MS_ENDOFFILE) {
    std::fprintf(stderr, "mseed_summary: %s: %s after %lld records\n", argv[1], ms_errorstr(Status),
                 Records);
    return 1;
  }
  return 0;
}
