// The one line that tells a commit of the live archive, for a journal:
//   Archived 6 records in 3 day files: XX.DM01..HHE.D.2024.122 +2,
//   XX.DM01..HHN.D.2024.122 +2, XX.DM01..HHZ.D.2024.122 +2
// (one line), the first few day files named with the records each took and
// how, where it was not an append ("new", "merged"), the rest counted.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "archive/record_merge.h"

namespace drumlin {

class CommitLine {
 public:
  void Add(const std::string& DayFile, const DayFileChange& Change);
  // The line; empty when the commit changed nothing and found nothing.
  std::string Text() const;
  void Clear() { Changes_.clear(); }

 private:
  std::vector<std::pair<std::string, DayFileChange>> Changes_;
};

}  // namespace drumlin
