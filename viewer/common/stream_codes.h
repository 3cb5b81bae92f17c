// The codes that name a stream: network, station, location and channel, as
// a record's header holds them (without their padding blanks), written
// NET.STA.LOC.CHA.
#pragma once

#include <libmseed.h>

#include <array>
#include <string>

namespace viewer {

// "XX.DM01..HHZ": an empty location gives two dots in a row.
std::string StreamIdOf(const MSRecord& R);

// The four codes of "NET.STA.LOC.CHA" (whatever follows the third dot is
// the channel's).
std::array<std::string, 4> SplitStreamId(const std::string& Id);

// The id for people and pictures: every byte that is not printable ASCII
// replaced by '?'.
std::string PrintableId(const std::string& Id);

// When the stream's codes hold bytes that are not printable ASCII, says so
// in one note on standard error: "msd_cut: note: the codes of stream
// XX.GECKO.A.C?Z hold bytes that are not printable ASCII, shown as '?'".
void NoteUnprintableCodes(const char* Program, const std::string& Id);

// Streams in the order of network, station, location and channel code.
bool StreamOrder(const std::string& A, const std::string& B);

}  // namespace viewer
