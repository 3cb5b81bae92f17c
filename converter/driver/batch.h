// One run over the command line: usage text, help, or every file it names
// converted.
#pragma once

#include <optional>

#include "driver/command_line.h"

namespace drumlin {

// The exit status of a command line that DRUMLIN refuses.
inline constexpr int kUsageError = 2;

// Uses the parameters stored by SetParameters; returns the exit status.
// Errors of an output file propagate as exceptions.
int RunBatch();

// A command line that asks for the usage text, help or the version, or that
// is refused: answered, with the exit status. Nothing for one that converts.
std::optional<int> AnswerWithoutConverting(const CommandLine& Line);

}  // namespace drumlin
