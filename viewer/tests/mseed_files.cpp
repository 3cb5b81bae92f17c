/*
 * Writes miniSEED test files with libmseed's own packer and reads them back record by record, so
 * tests can compare a viewer's output with what libmseed finds. It also builds instants from
 * calendar fields, runs a viewer program through the shell, decodes PNG pictures to RGB bytes and
 * makes repeatable noise samples. The two AppendRecords overloads share one packing template and
 * differ only in the sample type they pass to libmseed.
 */
#include "mseed_files.h"

#include <libmseed.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "common/instant.h"

namespace viewer::test {

namespace {

// msr_pack calls this once per finished record, with Out being the FILE pointer given to it; a
// short write throws.
void WriteRecord(char* Record, int Length, void* Out) {
  if (std::fwrite(Record, static_cast<std::size_t>(Length), 1, static_cast<std::FILE*>(Out)) != 1)
    throw std::runtime_error("cannot write a test record");
}

template <typename Sample>
int Append(const std::string& Path, const Trace& Shape, const std::vector<Sample>& Samples,
           char Type) {
  // Append mode stacks the records of successive calls in one file and creates the file when it is
  // missing.
  std::FILE* Out = std::fopen(Path.c_str(), "ab");
  if (!Out) throw std::runtime_error("cannot open " + Path);
  MSRecord* Msr = msr_init(nullptr);
  std::snprintf(Msr->network, sizeof Msr->network, "%s", Shape.Network.c_str());
  std::snprintf(Msr->station, sizeof Msr->station, "%s", Shape.Station.c_str());
  std::snprintf(Msr->location, sizeof Msr->location, "%s", Shape.Location.c_str());
  std::snprintf(Msr->channel, sizeof Msr->channel, "%s", Shape.Channel.c_str());
  Msr->dataquality = 'D';
  Msr->starttime = Shape.Start;
  Msr->samprate = Shape.Rate;
  Msr->reclen = Shape.RecordLength;
  Msr->encoding = static_cast<int8_t>(Shape.Encoding);
  // 1 asks libmseed for big-endian records.
  Msr->byteorder = 1;
  std::vector<Sample> Copy = Samples;  // msr_pack may reorder its input
  // Only the copy is handed to libmseed, so the caller's vector stays as it was.
  Msr->datasamples = Copy.data();
  Msr->numsamples = static_cast<int64_t>(Copy.size());
  Msr->sampletype = Type;
  int64_t Packed = 0;
  // Flushing packs every sample, including a last record that is only partly filled.
  const int Records = msr_pack(Msr, WriteRecord, Out, &Packed, 1, 0);
  // Detaching the buffer keeps msr_free from releasing memory that Copy owns.
  Msr->datasamples = nullptr;
  msr_free(&Msr);
  std::fclose(Out);
  // The check runs after cleanup so the file is closed either way; packing fewer samples than
  // given counts as a failure.
  if (Records < 0 || Packed != static_cast<int64_t>(Samples.size()))
    throw std::runtime_error("msr_pack failed for " + Path);
  return Records;
}

}  // namespace

int AppendRecords(const std::string& Path, const Trace& Shape,
                  const std::vector<int32_t>& Samples) {
  return Append(Path, Shape, Samples, 'i');
}

int AppendRecords(const std::string& Path, const Trace& Shape, const std::vector<float>& Samples) {
  return Append(Path, Shape, Samples, 'f');
}

std::vector<DecodedRecord> DecodeFile(const std::string& Path) {
  std::vector<DecodedRecord> Result;
  MSFileParam* File = nullptr;
  MSRecord* Msr = nullptr;
  // A record length of -1 detects each record's length, non-data parts are skipped and samples are
  // unpacked; any result but MS_NOERROR, the end of the file included, ends the loop.
  while (ms_readmsr_r(&File, &Msr, Path.c_str(), -1, nullptr, nullptr, 1, 1, 0) == MS_NOERROR) {
    DecodedRecord R;
    R.Stream =
        std::string(Msr->network) + "." + Msr->station + "." + Msr->location + "." + Msr->channel;
    R.Start = Msr->starttime;
    R.Rate = Msr->samprate;
    R.Count = Msr->samplecnt;
    R.Bytes.assign(Msr->record, static_cast<std::size_t>(Msr->reclen));
    for (int64_t I = 0; I < Msr->numsamples; ++I) {
      // Samples of other types are left out, so Samples may be empty while Count keeps the
      // header's count.
      switch (Msr->sampletype) {
        case 'i': R.Samples.push_back(static_cast<int32_t*>(Msr->datasamples)[I]); break;
        case 'f': R.Samples.push_back(static_cast<float*>(Msr->datasamples)[I]); break;
        case 'd': R.Samples.push_back(static_cast<double*>(Msr->datasamples)[I]); break;
        default: break;
      }
    }
    Result.push_back(std::move(R));
  }
  // A null path releases the reader's file state and record.
  ms_readmsr_r(&File, &Msr, nullptr, 0, nullptr, nullptr, 0, 0, 0);
  return Result;
}

Instant At(int Year, int Month, int Day, int Hour, int Minute, int Second, int Micros) {
  // For example, hour 1, minute 2 and second 3 add 3723 seconds to the day's start, then Micros.
  return ((DaysFromCivil(Year, Month, Day) * 24 + Hour) * 60 + Minute) * 60 * kMicrosPerSecond +
         Second * kMicrosPerSecond + Micros;
}

drumlin::test::ProgramRun RunViewer(const std::string& Program,
                                    const std::vector<std::string>& Arguments,
                                    const std::string& WorkDir, const std::string& Extra) {
  // Extra is not quoted, so settings like NAME=value stay shell assignments for the program.
  std::string Command = Extra + " " + drumlin::test::ShellQuoted(Program);
  for (const std::string& A : Arguments) Command += " " + drumlin::test::ShellQuoted(A);
  return drumlin::test::RunShell(Command, WorkDir);
}

Pixels ReadPng(const std::string& Path) {
  Pixels Result;
  png_image Image;
  std::memset(&Image, 0, sizeof Image);
  Image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&Image, Path.c_str())) return Result;
  // The format is set after the header is read, so libpng converts any stored format to 8-bit RGB
  // and PNG_IMAGE_SIZE measures that.
  Image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> Rgb(PNG_IMAGE_SIZE(Image));
  if (!png_image_finish_read(&Image, nullptr, Rgb.data(), 0, nullptr)) {
    png_image_free(&Image);
    return Result;
  }
  Result.Width = static_cast<int>(Image.width);
  Result.Height = static_cast<int>(Image.height);
  Result.Rgb = std::move(Rgb);
  return Result;
}

std::vector<int32_t> Noise(std::size_t Count, int32_t Size, uint32_t Seed) {
  std::vector<int32_t> Out(Count);
  uint64_t State = Seed;
  for (int32_t& V : Out) {
    // A 64-bit linear congruential step that wraps modulo 2^64; the same Seed always gives the
    // same samples.
    State = State * 6364136223846793005u + 1442695040888963407u;
    // The high bits are reduced to 0..2*Size and shifted down, so Size 500 gives values from -500
    // to 500.
    V = static_cast<int32_t>((State >> 33) % static_cast<uint64_t>(2 * Size + 1)) - Size;
  }
  return Out;
}

}  // namespace viewer::test
