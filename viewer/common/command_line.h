// A viewer's command line split into options and operands: "--name=value",
// "--name value", "-o value" and "-ovalue" for the options that take a
// value; "--" ends the options, and a lone "-" is an operand.
#pragma once

#include <string>
#include <vector>

namespace viewer {

struct CommandLineItem {
  bool Operand = false;
  std::string Name;   // of an option, "--start" or "-o"
  std::string Value;  // of an option that takes one; an operand's text
};

struct SplitCommandLine {
  std::vector<CommandLineItem> Items;
  std::string Problem;  // a missing or unexpected value
};

SplitCommandLine Split(const std::vector<std::string>& Arguments,
                       const std::vector<std::string>& TakingValues);

}  // namespace viewer
