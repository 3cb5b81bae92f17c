// A count with its noun for messages: "1 record", "3 records".
#pragma once

#include <cstdint>
#include <string>

namespace viewer {

inline std::string Plural(int64_t Count, const char* One, const char* Many) {
  return std::to_string(Count) + " " + (Count == 1 ? One : Many);
}

}  // namespace viewer
