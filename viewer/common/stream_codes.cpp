/*
 * Builds stream ids from a record header's four code fields joined by dots, splits them back into
 * codes, masks unprintable bytes for display and orders ids code by code. Splitting stops at the
 * third dot, so a channel code holding a dot stays whole. Ordering compares the split codes rather
 * than the joined text, and the masked form is only for printing: ids keep their raw bytes
 * everywhere else.
 */
#include "common/stream_codes.h"

#include <cstdio>

namespace viewer {

// The header's code fields are read as C strings, so each code ends at its first zero byte.
std::string StreamIdOf(const MSRecord& R) {
  return std::string(R.network) + "." + R.station + "." + R.location + "." + R.channel;
}

std::string PrintableId(const std::string& Id) {
  std::string Result = Id;
  for (char& C : Result)
    if (C < ' ' || C > '~') C = '?';
  return Result;
}

std::array<std::string, 4> SplitStreamId(const std::string& Id) {
  std::array<std::string, 4> Codes;
  std::size_t From = 0;
  // Only three dots are looked for: "a.b" gives {"a", "b", "", ""} and "a.b.c.d.e" gives the
  // channel "d.e".
  for (std::size_t Part = 0; Part < 3; ++Part) {
    const std::size_t Dot = Id.find('.', From);
    if (Dot == std::string::npos) {
      Codes[Part] = Id.substr(From);
      return Codes;
    }
    Codes[Part] = Id.substr(From, Dot - From);
    From = Dot + 1;
  }
  Codes[3] = Id.substr(From);
  return Codes;
}

void NoteUnprintableCodes(const char* Program, const std::string& Id) {
  if (PrintableId(Id) != Id)
    std::fprintf(stderr,
                 "%s: note: the codes of stream %s hold bytes that are not printable ASCII, "
                 "shown as '?'\n",
                 Program, PrintableId(Id).c_str());
}

bool StreamOrder(const std::string& A, const std::string& B) {
  // std::array compares code by code, so station "A" comes before "A-1", although '-' sorts before
  // '.' in the joined text.
  return SplitStreamId(A) < SplitStreamId(B);
}

}  // namespace viewer
