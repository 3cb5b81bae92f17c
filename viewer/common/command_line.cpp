/*
 * Splits the arguments in one pass, each into an operand item or an option item. An option that
 * takes a value gets it from after "=", from the rest of a short option, or from the next
 * argument. The first problem ends the split, and Items then holds only what came before it.
 */
#include "common/command_line.h"

#include <algorithm>

namespace viewer {

SplitCommandLine Split(const std::vector<std::string>& Arguments,
                       const std::vector<std::string>& TakingValues) {
  SplitCommandLine Result;
  bool OptionsEnded = false;
  for (std::size_t I = 0; I < Arguments.size(); ++I) {
    const std::string& A = Arguments[I];
    // After "--", and for an empty argument or a lone "-", the text is an operand even if it looks
    // like an option.
    if (OptionsEnded || A.empty() || A[0] != '-' || A == "-") {
      Result.Items.push_back({true, "", A});
      continue;
    }
    if (A == "--") {
      OptionsEnded = true;
      continue;
    }
    CommandLineItem Item{false, A, ""};
    bool HasValue = false;
    if (A.starts_with("--")) {
      const std::size_t Equals = A.find('=');
      if (Equals != std::string::npos) {
        Item.Name = A.substr(0, Equals);
        Item.Value = A.substr(Equals + 1);
        HasValue = true;
      }
    } else if (A.size() > 2) {
      Item.Name = A.substr(0, 2);
      Item.Value = A.substr(2);
      HasValue = true;
    }
    const bool TakesValue =
        std::find(TakingValues.begin(), TakingValues.end(), Item.Name) != TakingValues.end();
    if (TakesValue && !HasValue) {
      if (I + 1 >= Arguments.size()) {
        Result.Problem = Item.Name + " needs a value";
        return Result;
      }
      // The next argument is consumed, so "--start 2024-05-01 f" gives one option and the operand
      // "f".
      Item.Value = Arguments[++I];
    } else if (!TakesValue && HasValue) {
      Result.Problem =
          Item.Name.starts_with("--") ? Item.Name + " takes no value" : "unknown option " + A;
      return Result;
    }
    Result.Items.push_back(std::move(Item));
  }
  return Result;
}

}  // namespace viewer
