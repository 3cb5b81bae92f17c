/*
 * Formats msd_list's heading and record lines, and checks Steim records. CheckSteim compares the
 * first and last decoded sample with the X0 and Xn words read straight from the record's first
 * data frame. RecordLine fills fixed-width columns matching HeadingLine's widths, with
 * EncodingName and CheckText giving the last two.
 */
#include "msd_list/record_lines.h"

#include <cinttypes>
#include <cstdio>

#include "common/instant.h"
#include "common/stream_codes.h"

namespace viewer {

namespace {

int32_t Word(const uint8_t* At, bool BigEndian) {
  const uint32_t B0 = At[0], B1 = At[1], B2 = At[2], B3 = At[3];
  // Joins four bytes in the given order: bytes 01 02 03 04 give 0x01020304 big-endian and
  // 0x04030201 little-endian.
  return static_cast<int32_t>(BigEndian ? B0 << 24 | B1 << 16 | B2 << 8 | B3
                                        : B3 << 24 | B2 << 16 | B1 << 8 | B0);
}

const char* CheckText(SteimCheck Check) {
  switch (Check) {
    case SteimCheck::NotSteim: return "-";
    case SteimCheck::Intact: return "intact";
    case SteimCheck::Mismatch: return "MISMATCH";
    case SteimCheck::Undecodable: return "UNDECODABLE";
  }
  // Reached only for a value outside the four enumerators.
  return "?";
}

}  // namespace

std::string EncodingName(int Encoding) {
  switch (Encoding) {
    case DE_ASCII: return "ASCII";
    case DE_INT16: return "INT16";
    case DE_INT32: return "INT32";
    case DE_FLOAT32: return "FLOAT32";
    case DE_FLOAT64: return "FLOAT64";
    case DE_STEIM1: return "STEIM1";
    case DE_STEIM2: return "STEIM2";
    case DE_GEOSCOPE24: return "GEOSCOPE24";
    case DE_GEOSCOPE163: return "GEOSCOPE16-3";
    case DE_GEOSCOPE164: return "GEOSCOPE16-4";
    case DE_CDSN: return "CDSN";
    case DE_SRO: return "SRO";
    case DE_DWWSSN: return "DWWSSN";
    // A code without a name prints as '#' and its number, for example "#99".
    default: return "#" + std::to_string(Encoding);
  }
}

SteimCheck CheckSteim(const MSRecord& Header, const MSRecord* Decoded) {
  if (Header.encoding != DE_STEIM1 && Header.encoding != DE_STEIM2) return SteimCheck::NotSteim;
  // A Steim record with no samples has nothing to compare and counts as intact before Decoded is
  // looked at.
  if (Header.samplecnt == 0) return SteimCheck::Intact;
  // Decoded samples must be 32-bit integers ('i'), and the fixed header must be present to give
  // the data offset.
  if (!Decoded || !Header.fsdh || Decoded->sampletype != 'i') return SteimCheck::Undecodable;
  const int DataOffset = Header.fsdh->data_offset;
  // The data must begin at or past byte 48 and leave the frame's first three 4-byte words inside
  // the record; otherwise the record counts as a mismatch.
  if (DataOffset < 48 || DataOffset + 12 > Header.reclen) return SteimCheck::Mismatch;
  // X0 and Xn are words 1 and 2 of the first frame, in the data's byte order.
  const auto* Frame = reinterpret_cast<const uint8_t*>(Header.record) + DataOffset;
  const bool BigEndian = Header.byteorder != 0;
  const auto* Samples = static_cast<const int32_t*>(Decoded->datasamples);
  // The first sample is compared with word 1 (X0) and the last decoded sample with word 2 (Xn).
  return Samples[0] == Word(Frame + 4, BigEndian) &&
                 Samples[Decoded->numsamples - 1] == Word(Frame + 8, BigEndian)
             ? SteimCheck::Intact
             : SteimCheck::Mismatch;
}

std::string HeadingLine() {
  char Line[160];
  // Column widths here must match RecordLine's format so the values sit under their headings.
  std::snprintf(Line, sizeof Line, "  %-5s %10s %-16s %-27s %9s %8s %6s %-9s %s", "rec", "offset",
                "net.sta.loc.cha", "start (UTC)", "rate", "samples", "length", "encoding",
                "X0..Xn");
  return Line;
}

std::string RecordLine(int64_t Number, int64_t Offset, const MSRecord& R, SteimCheck Check) {
  char Line[256];
  std::snprintf(Line, sizeof Line,
                "  %-5" PRId64 " %10" PRId64 " %-16s %-27s %9.6g %8" PRId64 " %6d %-9s %s", Number,
                Offset, PrintableId(StreamIdOf(R)).c_str(), IsoTimeText(R.starttime).c_str(),
                R.samprate, static_cast<int64_t>(R.samplecnt), R.reclen,
                EncodingName(R.encoding).c_str(), CheckText(Check));
  return Line;
}

}  // namespace viewer
