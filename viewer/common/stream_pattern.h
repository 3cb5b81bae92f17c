// A choice of streams by their codes, NET.STA.LOC.CHA, each code a pattern
// in which '?' stands for any one character and '*' for any run of them, as
// in file names: "XX.DM0?..HH*" (an empty location code between two dots).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace viewer {

class StreamPattern {
 public:
  enum Part { kNetwork, kStation, kLocation, kChannel };

  // Nothing when Text is not four codes parted by dots.
  static std::optional<StreamPattern> Parse(const std::string& Text);

  const std::string& Code(Part Which) const { return Codes_[Which]; }
  // True when the code holds no wildcard: it names one code only.
  bool Literal(Part Which) const;
  bool Matches(Part Which, const std::string& Code) const;
  bool Matches(const std::string& Network, const std::string& Station, const std::string& Location,
               const std::string& Channel) const;

 private:
  std::array<std::string, 4> Codes_;
};

// True when any of Patterns matches the stream "NET.STA.LOC.CHA"; no
// patterns match every stream.
bool AnyMatches(const std::vector<StreamPattern>& Patterns, const std::string& StreamId);

}  // namespace viewer
