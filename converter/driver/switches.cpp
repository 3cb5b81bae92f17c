/*
 * Holds the command-line parameters in one stored list and answers switch queries against it. Each
 * query matches a prefix without regard to case, looking first for the '/' form in every parameter
 * and then for the '-' form. SilentMinutes reads the "/silent:" value as a positive decimal number
 * of minutes.
 */
#include "driver/switches.h"

#include <optional>

#include "export/ascii_text.h"

namespace drumlin {
namespace {

std::vector<std::string>& Stored() {
  // Function-local, so it exists before the first query wherever that comes from.
  static std::vector<std::string> Values;
  return Values;
}

// UpperPrefix must already be upper case. The size test keeps substr within the parameter.
bool BeginsWith(const std::string& Parameter, const std::string& UpperPrefix) {
  return Parameter.size() >= UpperPrefix.size() &&
         UpperAscii(Parameter.substr(0, UpperPrefix.size())) == UpperPrefix;
}

// The remainder of the first of Parameters that begins with Prefix.
std::optional<std::string> FirstMatch(const std::vector<std::string>& Parameters,
                                      const std::string& Prefix) {
  const std::string Wanted = UpperAscii(Prefix);
  for (const std::string& Parameter : Parameters)
    if (BeginsWith(Parameter, Wanted)) return Parameter.substr(Wanted.size());
  return std::nullopt;
}

// The '-' form of a switch that begins with '/'; empty for any other.
std::string DashForm(const std::string& Prefix) {
  if (Prefix.empty() || Prefix.front() != '/') return "";
  return "-" + Prefix.substr(1);
}

std::optional<std::string> MatchEitherForm(const std::vector<std::string>& Parameters,
                                           const std::string& Prefix) {
  // The '/' form is searched across all parameters first, so "/i:second" wins over an earlier
  // "-I:Dir/Export.INI".
  if (auto Found = FirstMatch(Parameters, Prefix)) return Found;
  const std::string Dash = DashForm(Prefix);
  if (Dash.empty()) return std::nullopt;
  return FirstMatch(Parameters, Dash);
}

}  // namespace

void SetParameters(int argc, char** argv) {
  std::vector<std::string> Values;
  // argv[0], the program name, is skipped.
  for (int I = 1; I < argc; ++I) Values.emplace_back(argv[I]);
  SetParameters(std::move(Values));
}

void SetParameters(std::vector<std::string> Values) { Stored() = std::move(Values); }

const std::vector<std::string>& Parameters() { return Stored(); }

bool FindSwitch(const std::string& Switch) { return MatchEitherForm(Stored(), Switch).has_value(); }

std::string SwitchValue(const std::string& Prefix, const std::string& Default) {
  return MatchEitherForm(Stored(), Prefix).value_or(Default);
}

std::optional<double> SilentMinutes() {
  const std::string Value = SwitchValue(kSilentSwitch, "");
  // Digits with at most one point between or after them, read in the C
  // locale's way whatever the user's.
  double Minutes = 0, Scale = 0;
  bool Digits = false;
  for (const char C : Value) {
    // A second point, or one after digits of the fraction, falls to the last branch and rejects
    // the value. "1.5" gives 1, then Scale 0.1, then Minutes 1.5.
    if (C == '.' && Scale == 0) {
      Scale = 1;
    } else if (C >= '0' && C <= '9') {
      Digits = true;
      if (Scale == 0) {
        Minutes = Minutes * 10 + (C - '0');
      } else {
        Scale /= 10;
        Minutes += (C - '0') * Scale;
      }
      // Checked after each digit, so a long string stops early.
      if (Minutes > 100000) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  // "." alone, "0" and "0.0" are all rejected.
  if (!Digits || Minutes <= 0) return std::nullopt;
  return Minutes;
}

bool IsSwitch(const std::string& Parameter) {
  for (const char* Switch : kSwitches)
    if (MatchEitherForm({Parameter}, Switch)) return true;
  return false;
}

}  // namespace drumlin
