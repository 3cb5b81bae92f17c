/*
 * Parses msd_plot's arguments into Options. The command line is split with its own valued options
 * plus those in kChoiceOptions, and each item is handled in order. Data-choice options go to
 * TakeChoiceOption, and ChoiceProblem checks the whole choice once all items are in. --help and
 * --version return at once, and every failure goes through Fail, which marks UsageError and
 * returns the result as filled so far with its problem.
 */
#include "msd_plot/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "common/command_line.h"

namespace viewer {

namespace {

std::string Lower(std::string Text) {
  // The cast to unsigned char keeps bytes above 127 out of the negative range, where std::tolower
  // is undefined.
  for (char& C : Text) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Text;
}

bool ReadSize(const std::string& Text, int Low, int High, int& Value) {
  const char* End = Text.data() + Text.size();
  const auto [Stop, Error] = std::from_chars(Text.data(), End, Value);
  // from_chars must consume the whole text and land in [Low, High]. "1600x" stops at 'x' and
  // fails, a leading '+' is not accepted, and an overflowing number reports an error.
  return Error == std::errc() && Stop == End && Value >= Low && Value <= High;
}

}  // namespace

std::optional<PictureKind> PictureKindOf(const std::string& Name) {
  const std::size_t Dot = Name.rfind('.');
  // Only a dot after the last slash starts an extension: "out.d/pic" is refused, and "Pic.PNG" is
  // a PNG because the extension is lowered.
  if (Dot == std::string::npos || Name.find('/', Dot) != std::string::npos) return std::nullopt;
  const std::string Extension = Lower(Name.substr(Dot + 1));
  if (Extension == "png") return PictureKind::Png;
  if (Extension == "svg") return PictureKind::Svg;
  if (Extension == "pdf") return PictureKind::Pdf;
  return std::nullopt;
}

std::string UsageText() {
  // ChoiceUsage's lines are inserted among the options, after --availability.
  return "usage: msd_plot [options] -o PICTURE FILE_OR_FOLDER...\n"
         "       msd_plot [options] -o PICTURE --sds DIR --start TIME --end TIME\n"
         "       msd_plot --availability [options] [-o PICTURE] (FILE_OR_FOLDER... | --sds DIR)\n"
         "\n"
         "Draws miniSEED data: by default a quick look, one panel per stream with the\n"
         "waveform's minimum-maximum envelope per pixel column; with --availability a\n"
         "chart of where each stream has data. Gaps and overlaps are shaded in the\n"
         "picture and listed on standard output. Folders are searched for miniSEED\n"
         "files, an SDS archive as it is; with --sds only the day files of the window\n"
         "are read. An archive's time series index (DIR/timeseries.sqlite), where it\n"
         "is up to date, answers --availability alone and chooses the day files of\n"
         "--sds; --availability without -o prints the lines and draws nothing.\n"
         "\n"
         "  -o, --output PICTURE  the picture to write: .png, .svg or .pdf\n"
         "  --availability        draw the data availability chart\n" +
         ChoiceUsage() +
         "  --width PIXELS        width of the picture (default 1600)\n"
         "  --height PIXELS       height of the picture (default: from the streams)\n"
         "  --print-envelope      print each panel's minimum and maximum per pixel\n"
         "                        column on standard output (-o may then be left out)\n"
         "  --help                show this text\n"
         "  --version             show the version\n"
         "\n"
         "Without --start and --end the window is the span of the data.\n"
         "Exit status: 0 when every file was read and the picture written, 1 when a\n"
         "file could not be read whole, there was nothing to draw or the drawing\n"
         "failed, 2 for a usage error.\n";
}

ParsedArguments ParseArguments(const std::vector<std::string>& Arguments) {
  ParsedArguments Result;
  Options& O = Result.Chosen;
  // Fail returns a copy of Result as it stands, so the caller also gets the options read before
  // the problem.
  const auto Fail = [&Result](std::string Problem) {
    Result.What = ParsedArguments::UsageError;
    Result.Problem = std::move(Problem);
    return Result;
  };
  // These options take a value, together with every option in kChoiceOptions.
  std::vector<std::string> TakingValues = {"-o", "--output", "--width", "--height"};
  TakingValues.insert(TakingValues.end(), kChoiceOptions.begin(), kChoiceOptions.end());
  const SplitCommandLine Line = Split(Arguments, TakingValues);
  if (!Line.Problem.empty()) return Fail(Line.Problem);
  for (const CommandLineItem& Item : Line.Items) {
    const std::string& Name = Item.Name;
    const std::string& Value = Item.Value;
    std::string Problem;
    if (Item.Operand) {
      // Operands are kept in the order given, files and folders alike.
      O.Data.Inputs.push_back(Value);
    } else if (Name == "--help") {
      Result.What = ParsedArguments::Help;
      return Result;
    } else if (Name == "--version") {
      Result.What = ParsedArguments::Version;
      return Result;
    } else if (Name == "-o" || Name == "--output") {
      // The format comes from the name, and a later -o replaces an earlier one.
      const std::optional<PictureKind> Kind = PictureKindOf(Value);
      if (!Kind) return Fail("the picture's name must end in .png, .svg or .pdf: " + Value);
      O.Picture = Value;
      O.Format = *Kind;
    } else if (std::find(kChoiceOptions.begin(), kChoiceOptions.end(), Name) !=
               kChoiceOptions.end()) {
      if (!TakeChoiceOption(Name, Value, O.Data, Problem)) return Fail(Problem);
    } else if (Name == "--width") {
      // Outside [kMinWidth, kMaxWidth] or not a whole number is a usage error quoting the value.
      if (!ReadSize(Value, kMinWidth, kMaxWidth, O.Width))
        return Fail("--width: a whole number from " + std::to_string(kMinWidth) + " to " +
                    std::to_string(kMaxWidth) + ": " + Value);
    } else if (Name == "--height") {
      if (!ReadSize(Value, kMinHeight, kMaxHeight, O.Height))
        return Fail("--height: a whole number from " + std::to_string(kMinHeight) + " to " +
                    std::to_string(kMaxHeight) + ": " + Value);
    } else if (Name == "--availability") {
      O.Kind = Chart::Availability;
    } else if (Name == "--print-envelope") {
      O.PrintEnvelope = true;
    } else {
      return Fail("unknown option " + Name);
    }
  }
  // Checking the choice only after the loop lets its options come in any order.
  if (const std::string Problem = ChoiceProblem(O.Data); !Problem.empty()) return Fail(Problem);
  // The envelope is printed only for the quick look, so with --availability it is refused.
  if (O.PrintEnvelope && O.Kind == Chart::Availability)
    return Fail("--print-envelope belongs to the quick look, not to --availability");
  // A picture is required only for the quick look without --print-envelope; --availability may
  // print its lines instead.
  if (O.Picture.empty() && !O.PrintEnvelope && O.Kind != Chart::Availability)
    return Fail("no picture named (-o PICTURE)");
  return Result;
}

}  // namespace viewer
