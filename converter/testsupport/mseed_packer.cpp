/*
 * Packs samples into miniSEED records with libmseed's msr_pack for comparisons. The four-argument
 * overload fills a 4096-byte big-endian record template and hands each record to Take. The
 * two-argument overload copies the samples, collects each record as a string through KeepRecord,
 * and throws unless every sample was packed.
 */
#include "testsupport/mseed_packer.h"

#include <libmseed.h>

#include <cstring>
#include <stdexcept>

namespace drumlin::test {

namespace {

void KeepRecord(char* Record, int Length, void* Records) {
  static_cast<std::vector<std::string>*>(Records)->emplace_back(Record,
                                                                static_cast<std::size_t>(Length));
}

}  // namespace

int64_t PackWithLibmseed(std::vector<int32_t>& Samples, int Encoding,
                         void (*Take)(char* Record, int Length, void* Data), void* Data) {
  MSRecord* Msr = msr_init(nullptr);
  std::strcpy(Msr->network, "XX");
  std::strcpy(Msr->station, "TEST");
  std::strcpy(Msr->channel, "HHZ");
  Msr->dataquality = 'D';
  Msr->samprate = 100.0;
  Msr->reclen = 4096;
  Msr->encoding = static_cast<int8_t>(Encoding);
  Msr->byteorder = 1;
  Msr->sampletype = 'i';
  Msr->datasamples = Samples.data();
  Msr->numsamples = static_cast<int64_t>(Samples.size());
  int64_t Packed = 0;
  // A flush of 1 makes msr_pack write the last, partly filled record too.
  const int Made = msr_pack(Msr, Take, Data, &Packed, 1, 0);
  // The vector owns the buffer, so it is detached before msr_free frees the record.
  Msr->datasamples = nullptr;
  msr_free(&Msr);
  return Made < 0 ? -1 : Packed;
}

std::vector<std::string> PackWithLibmseed(const std::vector<int32_t>& Samples, int Encoding) {
  // The copy lets libmseed change the samples in place while the caller's vector stays as given.
  std::vector<int32_t> Copy = Samples;
  std::vector<std::string> Records;
  if (PackWithLibmseed(Copy, Encoding, KeepRecord, &Records) !=
      static_cast<int64_t>(Samples.size()))
    throw std::runtime_error("libmseed did not pack the samples");
  return Records;
}

}  // namespace drumlin::test
