// Coverage-guided fuzzing of a whole-file conversion: any bytes as a YCF
// input file, converted by the program's own conversion with switches the
// first byte picks, into a file or into an SDS archive, must neither fault
// nor write anything but whole records. With "/steim2" (picked too) every
// record written is read back with libmseed: whole (X0 and Xn its first
// and last sample), Steim-2 or, for a difference beyond 30 bits, Steim-1;
// converted into a file, every stream holds the samples of the Steim-1
// conversion of the same input. (An archive keeps a record once where an
// input holds it twice, or a shorter one where the same start holds more of
// its samples, and records of other lengths start at other times, so there
// the two may keep other samples of an input whose runs repeat.)
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "driver/archive_file.h"
#include "driver/convert_file.h"
#include "driver/output_names.h"
#include "driver/switches.h"
#include "records/stream_error.h"
#include "testsupport/mseed_reader.h"

namespace {

const std::string& WorkDirectory() {
  static const std::string Directory = [] {
    char Template[] = "/tmp/drumlin-fuzz-XXXXXX";
    if (::mkdtemp(Template) == nullptr) std::abort();
    // The conversion's messages are not what is checked here.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return std::string(Template) + "/";
  }();
  return Directory;
}

// Converts Input with the switches into Dir + Out: an archive or a folder.
void Convert(const std::string& Input, std::vector<std::string> Parameters, bool Archived,
             const std::string& Out) {
  const std::string& Dir = WorkDirectory();
  std::filesystem::remove_all(Dir + Out);
  Parameters.insert(Parameters.begin(), Input);
  Parameters.push_back(Archived ? "/sds:" + Dir + Out : "/o:" + Dir + Out);
  drumlin::SetParameters(Parameters);
  try {
    if (Archived) {
      drumlin::SdsArchive Archive(Dir + Out + "/",
                                  [](const std::string&, const drumlin::DayFileChange&) {});
      drumlin::ArchiveFile(Input, Archive);
      Archive.Commit();
    } else {
      drumlin::OutputNames Outputs;
      drumlin::ConvertFile(Input, Outputs);
    }
  } catch (const drumlin::StreamError&) {
    std::abort();  // the work directory always takes the output
  }
}

// What a stream's records hold, whatever their order: samples, their sum
// and the sum of their squares (wrapping).
struct Holding {
  uint64_t Samples = 0, Sum = 0, Squares = 0;
  bool operator==(const Holding&) const = default;
};

// Every record below Dir + Out read back: whole, of the encodings allowed;
// what each stream holds.
std::map<std::string, Holding> ReadBack(const std::string& Out, bool Steim2) {
  std::map<std::string, Holding> Streams;
  std::error_code None;
  for (const auto& Entry :
       std::filesystem::recursive_directory_iterator(WorkDirectory() + Out, None)) {
    if (!Entry.is_regular_file()) continue;
    const drumlin::test::DecodedFile File = drumlin::test::ReadMseedFile(Entry.path().string());
    if (!File.Ok) std::abort();
    for (const drumlin::test::DecodedRecord& R : File.Records) {
      if (R.Encoding != 10 && !(Steim2 && R.Encoding == 11)) std::abort();
      if (R.Samples.empty() || static_cast<int64_t>(R.Samples.size()) != R.SampleCount ||
          R.Samples.front() != R.X0 || R.Samples.back() != R.Xn)
        std::abort();
      Holding& H = Streams[R.Network + "." + R.Station + "." + R.Location + "." + R.Channel];
      for (const int32_t V : R.Samples) {
        const auto U = static_cast<uint64_t>(static_cast<int64_t>(V));
        ++H.Samples;
        H.Sum += U;
        H.Squares += U * U;
      }
    }
  }
  return Streams;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string& Dir = WorkDirectory();
  const std::string Input = Dir + "in.YCF";
  const uint8_t Choice = Size > 0 ? Data[0] : 0;
  {
    std::ofstream File(Input, std::ios::binary | std::ios::trunc);
    if (Size > 1) File.write(reinterpret_cast<const char*>(Data + 1), static_cast<long>(Size - 1));
  }
  // One input in four goes into an archive (with a network code, which an
  // archive needs), the others into a file; one in two is also converted
  // with "/steim2".
  const bool Archived = (Choice & 24) == 24;
  const bool Steim2 = (Choice & 32) != 0;
  std::vector<std::string> Parameters;
  if (Choice & 1) Parameters.push_back("/sys");
  if ((Choice & 2) || Archived) Parameters.push_back("/net:FZ");
  if (Choice & 4) Parameters.push_back("/streams");
  Convert(Input, Parameters, Archived, "out");
  if (Archived) {
    // Every day file whole (an input without records makes no folder, and a
    // stream whose codes name no file no day file).
    std::error_code None;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Dir + "out", None))
      if (Entry.is_regular_file() && Entry.file_size() % 4096 != 0) std::abort();
  } else {
    struct stat Output {};
    if (::stat((Dir + "out/in.msd").c_str(), &Output) != 0 || Output.st_size % 4096 != 0)
      std::abort();
  }
  if (Steim2) {
    Parameters.push_back("/steim2");
    Convert(Input, Parameters, Archived, "out2");
    const auto Steim2Holds = ReadBack("out2", true);
    const auto Steim1Holds = ReadBack("out", false);
    if (!Archived && Steim2Holds != Steim1Holds) std::abort();
  }
  return 0;
}
