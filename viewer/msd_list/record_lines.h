// msd_list's line of one record: its number and byte offset, the stream,
// the start, the rate, the samples, the record length, the encoding, and
// for Steim records whether the first and last decoded samples equal the
// integration constants X0 and Xn of the first frame.
#pragma once

#include <libmseed.h>

#include <cstdint>
#include <string>

namespace viewer {

// "STEIM2", "INT32", "FLOAT32", ...; "#N" for an encoding without a name.
std::string EncodingName(int Encoding);

enum class SteimCheck { NotSteim, Intact, Mismatch, Undecodable };

// Decoded: the record with its samples, or nullptr when libmseed could not
// decode them.
SteimCheck CheckSteim(const MSRecord& Header, const MSRecord* Decoded);

std::string HeadingLine();
std::string RecordLine(int64_t Number, int64_t Offset, const MSRecord& R, SteimCheck Check);

}  // namespace viewer
