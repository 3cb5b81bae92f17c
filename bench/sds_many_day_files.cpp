// An SDS archive of many small day files for the index's benchmarks, made in
// the time of writing them: STATIONS stations (XX.S000 ...) of three
// channels at one sample every 118 s, one 4096-byte Steim-2 record (packed
// once by libmseed) of 732 samples in every day file from day 1 of YEAR for
// DAYS days, each record's header given its station, channel and day: each
// day file covers its day, so that every stream is one continuous segment.
// With STATIONS 100 and DAYS 334 it holds 100,200 day files.
//
//   sds_many_day_files DIR YEAR STATIONS DAYS
#include <fcntl.h>
#include <libmseed.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_series.h"

namespace {

void Keep(char* Record, int Length, void* Into) {
  std::string& Bytes = *static_cast<std::string*>(Into);
  if (Bytes.empty()) Bytes.assign(Record, static_cast<std::size_t>(Length));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: sds_many_day_files DIR YEAR STATIONS DAYS\n");
    return 2;
  }
  const std::string Dir = argv[1];
  const int Year = std::atoi(argv[2]), Stations = std::atoi(argv[3]), Days = std::atoi(argv[4]);
  if (Stations < 1 || Stations > 1000 || Days < 1 || Days > 365) {
    std::fprintf(stderr, "sds_many_day_files: 1 to 1000 stations, 1 to 365 days\n");
    return 2;
  }
  drumlin::bench::Series Draw(7);
  std::vector<int32_t> Samples(732);
  int32_t Level = 0;
  for (int32_t& S : Samples) S = Level += Draw.Next(6) - Level / 64;
  MSRecord* Msr = msr_init(nullptr);
  std::snprintf(Msr->network, sizeof Msr->network, "XX");
  std::snprintf(Msr->station, sizeof Msr->station, "S000");
  std::snprintf(Msr->channel, sizeof Msr->channel, "HHZ");
  Msr->dataquality = 'D';
  Msr->starttime = ms_time2hptime(Year, 1, 0, 0, 0, 0);
  Msr->samprate = 1.0 / 118;
  Msr->reclen = 4096;
  Msr->encoding = DE_STEIM2;
  Msr->byteorder = 1;
  Msr->datasamples = Samples.data();
  Msr->numsamples = static_cast<int64_t>(Samples.size());
  Msr->sampletype = 'i';
  std::string Record;
  int64_t Packed = 0;
  msr_pack(Msr, Keep, &Record, &Packed, 1, 0);
  Msr->datasamples = nullptr;
  msr_free(&Msr);
  if (Record.size() != 4096 || Packed != 732) {
    std::fprintf(stderr, "sds_many_day_files: packing failed\n");
    return 1;
  }
  long Made = 0;
  for (int S = 0; S < Stations; ++S) {
    char Station[16];
    std::snprintf(Station, sizeof Station, "S%03d", S);
    for (const char* Channel : {"HHZ", "HHN", "HHE"}) {
      const std::string Folder =
          Dir + "/" + std::to_string(Year) + "/XX/" + Station + "/" + Channel + ".D";
      std::filesystem::create_directories(Folder);
      // Station (bytes 8-12, blank padded), channel (15-17) and day (22-23).
      std::memcpy(&Record[8], Station, 4);
      Record[12] = ' ';
      std::memcpy(&Record[15], Channel, 3);
      for (int Day = 1; Day <= Days; ++Day) {
        Record[22] = static_cast<char>(Day >> 8);
        Record[23] = static_cast<char>(Day & 0xff);
        char Name[64];
        std::snprintf(Name, sizeof Name, "/XX.%s..%s.D.%04d.%03d", Station, Channel, Year, Day);
        const int Fd = ::open((Folder + Name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (Fd < 0 || ::write(Fd, Record.data(), Record.size()) != 4096 || ::close(Fd) != 0) {
          std::fprintf(stderr, "sds_many_day_files: cannot write %s%s\n", Folder.c_str(), Name);
          return 1;
        }
        ++Made;
      }
    }
  }
  std::printf("%ld day files\n", Made);
  return 0;
}
