#include "msd_plot/plplot_page.h"

#include <plplot.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "common/whole_file.h"

namespace viewer {

namespace {

// What PLplot and the libraries under it write to standard output and
// error while the page is drawn goes into a temporary file instead, to be
// told to the user as the drawing's problems, with the picture's name;
// PLplot's own aborted operations come through its handler. Standard input
// is empty meanwhile: PLplot asks there for a device when it finds none.
struct LibraryOutput {
  std::FILE* Sink = nullptr;
  int Saved[3] = {-1, -1, -1};  // the real standard input, output and error
  std::string Picture;
  std::vector<std::string> Aborts;
};
LibraryOutput Output;

void BeginCapture(const std::string& Picture) {
  Output.Picture = Picture;
  Output.Aborts.clear();
  std::fflush(stdout);
  std::fflush(stderr);
  Output.Sink = std::tmpfile();
  const int Empty = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (!Output.Sink || Empty < 0) {
    if (Output.Sink) std::fclose(Output.Sink);
    Output.Sink = nullptr;
    if (Empty >= 0) ::close(Empty);
    return;
  }
  for (int Fd = 0; Fd < 3; ++Fd) Output.Saved[Fd] = ::dup(Fd);
  ::dup2(Empty, 0);
  ::close(Empty);
  ::dup2(::fileno(Output.Sink), 1);
  ::dup2(::fileno(Output.Sink), 2);
}

std::vector<std::string> EndCapture() {
  std::vector<std::string> Messages = Output.Aborts;
  if (!Output.Sink) return Messages;
  std::fflush(stdout);
  std::fflush(stderr);
  for (int Fd = 0; Fd < 3; ++Fd) {
    ::dup2(Output.Saved[Fd], Fd);
    ::close(Output.Saved[Fd]);
  }
  std::rewind(Output.Sink);
  char Line[1024];
  while (std::fgets(Line, sizeof Line, Output.Sink)) {
    std::string Text = Line;
    while (!Text.empty() && (Text.back() == '\n' || Text.back() == ' ')) Text.pop_back();
    // PLplot's banners ("*** PLPLOT WARNING ***") are left out, and a
    // message it repeats is told once.
    if (!Text.empty() && !Text.starts_with("***") &&
        std::find(Messages.begin(), Messages.end(), Text) == Messages.end())
      Messages.push_back(Text);
  }
  std::fclose(Output.Sink);
  Output.Sink = nullptr;
  return Messages;
}

void OnLibraryAbort(PLCHAR_VECTOR Message) { Output.Aborts.emplace_back(Message); }

// PLplot ends the program on an error of its own after calling this: the
// unfinished picture must not stay behind, the reason is told, and what
// PLplot prints after it goes nowhere.
int OnLibraryExit(PLCHAR_VECTOR Message) {
  RemoveTemporaryFile();
  const int Real = Output.Sink ? Output.Saved[2] : 2;
  const std::string Line =
      "msd_plot: cannot draw " + Output.Picture + ": the plotting library stops: " + Message + "\n";
  if (::write(Real, Line.data(), Line.size()) < 0) return 1;
  return 1;
}

// Millimetres of PLplot's character height for a capital of Size pixels at
// the page's 90 pixels per inch (capitals are about 0.6 of the set height
// with the cairo drivers' fonts).
double HeightMm(double Size) { return Size / 90.0 * 25.4 / 0.72; }

}  // namespace

PlplotPage::PlplotPage(PictureKind Kind, const std::string& File, const std::string& Picture,
                       int Width, int Height)
    : Width_(Width), Height_(Height) {
  BeginCapture(Picture);
  plsexit(OnLibraryExit);
  plsabort(OnLibraryAbort);
  plsdev(Kind == PictureKind::Png   ? "pngcairo"
         : Kind == PictureKind::Svg ? "svgcairo"
                                    : "pdfcairo");
  plsfnam(File.c_str());
  plspage(90, 90, Width, Height, 0, 0);
  plscolbg(255, 255, 255);
  plinit();
  plscol0(kPaper, 255, 255, 255);
  plscol0(kInk, 0, 0, 0);
  plscol0(kTrace, 20, 40, 120);
  plscol0(kGapShade, 255, 196, 196);
  plscol0(kOverlapShade, 196, 214, 255);
  plscol0(kGrid, 224, 224, 224);
  plscol0(kBar, 50, 140, 70);
  plscol0(kGapMark, 215, 35, 35);
  plscol0(kOverlapMark, 245, 150, 0);
  plscol0(kFaint, 90, 90, 90);
  pladv(0);
  plcol0(kInk);
}

PlplotPage::~PlplotPage() { Finish(); }

std::vector<std::string> PlplotPage::Finish() {
  if (Finished_) return {};
  Finished_ = true;
  plend();
  return EndCapture();
}

void PlplotPage::Viewport(double Left, double Top, double Right, double Bottom) const {
  plvpor(Left / Width_, Right / Width_, 1.0 - Bottom / Height_, 1.0 - Top / Height_);
}

void PlplotPage::PageCoordinates() const {
  plvpor(0, 1, 0, 1);
  plwind(0, Width_, Height_, 0);
}

void PlplotPage::Text(double X, double Y, double Just, double Size, const std::string& Line) const {
  PageCoordinates();
  CharacterSize(Size);
  // '#' starts PLplot's escape sequences; "##" draws one.
  std::string Escaped;
  for (const char C : Line) Escaped += C == '#' ? std::string("##") : std::string(1, C);
  plptex(X, Y, 1, 0, Just, Escaped.c_str());
}

void PlplotPage::FittedText(double X, double Y, double Just, double Size,
                            const std::string& Line) const {
  const double Room = Width_ - 16.0;
  // Text of the cairo devices' sans font runs to about 0.85 of the capital
  // height per character.
  const double Needed = 0.85 * Size * static_cast<double>(Line.size());
  Text(X, Y, Just, Needed > Room ? std::max(6.0, Size * Room / Needed) : Size, Line);
}

void PlplotPage::CharacterSize(double Size) const { plschr(HeightMm(Size), 1.0); }

}  // namespace viewer
