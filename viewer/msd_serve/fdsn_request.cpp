/*
 * Turns an FDSN request, either GET parameters or a POST body, into Selections of a stream pattern
 * and window, plus the service's other parameters. The six selection parameters, under a long or
 * short name, fill fixed slots. Every other name goes through TakeOther, which checks it against
 * the service's KnownParameters and keeps it under its long name. AddSelections checks the codes
 * and times of one set of slots and adds every combination of codes as a selection. The first
 * problem found stops parsing and is left in Problem, prefixed in a POST body by its line number.
 */
#include "msd_serve/fdsn_request.h"

#include <algorithm>
#include <array>

namespace viewer {

namespace {

// The parameters every service takes for its streams and window, each
// under its long and short name.
const std::array<std::vector<std::string>, 6> kSelectionNames = {{{"network", "net"},
                                                                  {"station", "sta"},
                                                                  {"location", "loc"},
                                                                  {"channel", "cha"},
                                                                  {"starttime", "start"},
                                                                  {"endtime", "end"}}};
// Indexes into kSelectionNames and the six-slot Given arrays, so their order must match.
enum { kNetwork, kStation, kLocation, kChannel, kStart, kEnd };

// Longer codes are no codes of any archive.
constexpr std::size_t kLongestCode = 16;

// The open ends of a window, as far as any archive reaches.
const Instant kEarliest = *ParseIsoTime("1900-01-01");
const Instant kLatest = *ParseIsoTime("2200-01-01");

// '?' and '*' are let through as the wildcards of a stream pattern.
bool IsCodeCharacter(char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' ||
         C == '_' || C == '?' || C == '*';
}

// The codes of a comma list; the blank location "--" as an empty code.
// Nothing when an element is empty, too long or holds another character.
std::optional<std::vector<std::string>> CodeList(std::string_view Text, bool Location) {
  std::vector<std::string> Codes;
  std::size_t From = 0;
  while (true) {
    // The last element runs to the end of Text, so "BH?,HH*" gives two codes, while "BH?," or
    // ",BH?" holds an empty element and is refused.
    const std::size_t Comma = std::min(Text.find(',', From), Text.size());
    std::string Code(Text.substr(From, Comma - From));
    // Only for the location is "--" accepted, and it becomes the blank code.
    if (Location && Code == "--") {
      Code.clear();
    } else if (Code.empty() || Code.size() > kLongestCode ||
               !std::all_of(Code.begin(), Code.end(), IsCodeCharacter)) {
      return std::nullopt;
    }
    Codes.push_back(std::move(Code));
    if (Comma == Text.size()) break;
    From = Comma + 1;
  }
  return Codes;
}

std::string Quoted(std::string_view Text) {
  std::string Result = "'";
  // Non-printable bytes become '?', keeping problem texts plain.
  for (const char C : Text) Result += (C >= 0x20 && C < 0x7f) ? C : '?';
  return Result + "'";
}

// The selections of the codes and window: every combination of the codes
// named.
std::string AddSelections(const std::array<std::string, 6>& Given, WindowRule Rule,
                          std::vector<Selection>& Into) {
  static const char* const kNames[] = {"network", "station", "location", "channel"};
  std::array<std::vector<std::string>, 4> Codes;
  for (int Part = kNetwork; Part <= kChannel; ++Part) {
    const auto I = static_cast<std::size_t>(Part);
    const std::optional<std::vector<std::string>> List =
        CodeList(Given[I].empty() ? "*" : Given[I], Part == kLocation);
    if (!List)
      return std::string("bad ") + kNames[Part] + " code " + Quoted(Given[I]) +
             ": codes hold letters, digits, '-' and '_', with '?' and '*' as wildcards" +
             (Part == kLocation ? " (\"--\" for the blank location)" : "");
    Codes[I] = *List;
  }
  Interval Window{kEarliest, kLatest};
  for (const int Part : {kStart, kEnd}) {
    const std::string& Text = Given[static_cast<std::size_t>(Part)];
    // Under OpenEnds an empty or "*" end keeps its open bound. Under BothEnds an empty end is
    // refused, and "*" fails below as a bad time.
    if (Text.empty() || (Text == "*" && Rule == WindowRule::OpenEnds)) {
      if (Rule == WindowRule::BothEnds)
        return std::string("the ") + (Part == kStart ? "starttime" : "endtime") + " is needed";
      continue;
    }
    const std::optional<Instant> T = ParseFdsnTime(Text);
    if (!T)
      return std::string("bad ") + (Part == kStart ? "starttime " : "endtime ") + Quoted(Text) +
             ": not a time such as 2024-05-01T12:00:00";
    (Part == kStart ? Window.Start : Window.End) = *T;
  }
  // Equal times are refused too, since a window must have length.
  if (Window.End <= Window.Start) return "the endtime must lie after the starttime";
  // Every combination is added: networks "AA,BB" with channels "HHZ,HHN" give four selections, all
  // with the same window.
  for (const std::string& Net : Codes[0])
    for (const std::string& Sta : Codes[1])
      for (const std::string& Loc : Codes[2])
        for (const std::string& Cha : Codes[3])
          Into.push_back({*StreamPattern::Parse(Net + "." + Sta + "." + Loc + "." + Cha), Window});
  return "";
}

// The long name of a known parameter of the service, or of a selection
// parameter (its index in Selection).
const std::vector<std::string>* Find(const KnownParameters& Known, std::string_view Name) {
  // The whole name list is returned, and its first entry serves as the parameter's long name.
  for (const std::vector<std::string>& Names : Known)
    if (std::find(Names.begin(), Names.end(), Name) != Names.end()) return &Names;
  return nullptr;
}

int SelectionPart(std::string_view Name) {
  for (std::size_t I = 0; I < kSelectionNames.size(); ++I)
    if (std::find(kSelectionNames[I].begin(), kSelectionNames[I].end(), Name) !=
        kSelectionNames[I].end())
      return static_cast<int>(I);
  // Returns -1 for any name that is not among the selection parameters.
  return -1;
}

// Takes one service parameter into Result; false with Problem set when it is
// unknown or given twice.
bool TakeOther(const KnownParameters& Known, const std::string& Name, const std::string& Value,
               ParsedRequest& Result) {
  const std::vector<std::string>* Names = Find(Known, Name);
  if (!Names) {
    Result.Problem = "unknown parameter " + Quoted(Name);
    return false;
  }
  // A repeat is looked up by the long name, so the short and long forms of one parameter count as
  // the same.
  if (Result.Value(Names->front())) {
    Result.Problem = "parameter " + Quoted(Names->front()) + " given more than once";
    return false;
  }
  Result.Others.emplace_back(Names->front(), Value);
  return true;
}

}  // namespace

// Returns the first value under Name; TakeOther lets no name in twice.
std::optional<std::string> ParsedRequest::Value(std::string_view Name) const {
  for (const auto& [Key, Given] : Others)
    if (Key == Name) return Given;
  return std::nullopt;
}

std::optional<Instant> ParseFdsnTime(std::string_view Text) {
  // The FDSN forms only: a date, or a date and time with a 'T'.
  if (Text.size() < 10 || Text.find(' ') != std::string_view::npos) return std::nullopt;
  return ParseIsoTime(Text);
}

bool IsPrintable(std::string_view Text) {
  return std::all_of(Text.begin(), Text.end(), [](char C) { return C >= 0x20 && C < 0x7f; });
}

ParsedRequest ParseQuery(const Parameters& Query, const KnownParameters& Known, WindowRule Rule) {
  ParsedRequest Result;
  std::array<std::string, 6> Given;
  std::array<bool, 6> Seen{};
  for (const auto& [Name, Value] : Query) {
    const int Part = SelectionPart(Name);
    if (Part < 0) {
      if (!TakeOther(Known, Name, Value, Result)) return Result;
      continue;
    }
    const auto I = static_cast<std::size_t>(Part);
    // A selection parameter given twice is refused, even under its long and short names, such as
    // "net" and "network".
    if (Seen[I]) {
      Result.Problem = "parameter " + Quoted(kSelectionNames[I][0]) + " given more than once";
      return Result;
    }
    Seen[I] = true;
    Given[I] = Value;
    // An empty value is refused, while a parameter left out means any code.
    if (Value.empty()) {
      Result.Problem = "parameter " + Quoted(Name) + " has no value";
      return Result;
    }
  }
  // Runs even when no selection parameter came: every code is then "*", and under BothEnds the
  // missing times are the problem.
  Result.Problem = AddSelections(Given, Rule, Result.Selections);
  return Result;
}

ParsedRequest ParsePostBody(std::string_view Body, const KnownParameters& Known, WindowRule Rule) {
  ParsedRequest Result;
  int LineNumber = 0;
  std::size_t From = 0;
  while (From < Body.size()) {
    std::size_t End = Body.find('\n', From);
    if (End == std::string_view::npos) End = Body.size();
    std::string_view Line = Body.substr(From, End - From);
    From = End + 1;
    ++LineNumber;
    // CRLF line ends are taken as LF.
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    // Blank lines are skipped yet counted, so line numbers in problems match the body.
    if (Line.find_first_not_of(" \t") == std::string_view::npos) continue;
    const std::string Where = "line " + std::to_string(LineNumber) + ": ";
    const std::size_t Equals = Line.find('=');
    // A line with '=' is a parameter, and parameters must all come before the first selection
    // line.
    if (Equals != std::string_view::npos) {
      if (!Result.Selections.empty()) {
        Result.Problem = Where + "a parameter after the selection lines";
        return Result;
      }
      std::string Name(Line.substr(0, Equals)), Value(Line.substr(Equals + 1));
      const auto Trim = [](std::string& S) {
        while (!S.empty() && (S.back() == ' ' || S.back() == '\t')) S.pop_back();
        // find_first_not_of gives npos on an all-blank string; the min clamps it so the whole
        // string is erased.
        S.erase(0, std::min(S.size(), S.find_first_not_of(" \t")));
      };
      Trim(Name);
      Trim(Value);
      if (SelectionPart(Name) >= 0) {
        Result.Problem =
            Where + "codes and window are given on each selection line, not as " + Quoted(Name);
        return Result;
      }
      if (!TakeOther(Known, Name, Value, Result)) {
        Result.Problem = Where + Result.Problem;
        return Result;
      }
      continue;
    }
    std::array<std::string, 6> Given;
    std::size_t Fields = 0, At = 0;
    while (At < Line.size()) {
      while (At < Line.size() && (Line[At] == ' ' || Line[At] == '\t')) ++At;
      if (At == Line.size()) break;
      std::size_t Stop = At;
      while (Stop < Line.size() && Line[Stop] != ' ' && Line[Stop] != '\t') ++Stop;
      // A seventh field sets Fields to seven, so the count test below refuses the line.
      if (Fields == Given.size()) {
        Fields = Given.size() + 1;
        break;
      }
      Given[Fields++] = std::string(Line.substr(At, Stop - At));
      At = Stop;
    }
    // Fewer than six fields fail the same test.
    if (Fields != Given.size()) {
      Result.Problem = Where + "not NET STA LOC CHA START END";
      return Result;
    }
    if (const std::string Problem = AddSelections(Given, Rule, Result.Selections);
        !Problem.empty()) {
      Result.Problem = Where + Problem;
      return Result;
    }
  }
  // A body of parameters alone has no selection and is refused.
  if (Result.Selections.empty()) Result.Problem = "no selection line (NET STA LOC CHA START END)";
  return Result;
}

}  // namespace viewer
