/*
 * Reads a drawn picture back from its temporary file and checks its first and last bytes for the
 * markers of a complete PNG, SVG or PDF. Only a picture that passes the check is moved to its
 * final name; one that fails is marked failed with a reason about the disk, and the caller reports
 * it.
 */
#include "msd_plot/picture_file.h"

#include <fstream>
#include <iterator>

namespace viewer {

namespace {

// Keeps only the last Keep characters. For example, 100 bytes with Keep 64 keep bytes 36 to 99; a
// shorter text stays whole.
std::string Trimmed(std::string Text, std::size_t Keep) {
  return Text.size() > Keep ? Text.substr(Text.size() - Keep) : Text;
}

}  // namespace

bool IsWholePicture(const std::string& Bytes, PictureKind Kind) {
  switch (Kind) {
    case PictureKind::Png: {
      static const char kSignature[] = "\x89PNG\r\n\x1a\n";
      static const char kEnd[] = "IEND\xae\x42\x60\x82";
      // A PNG must be longer than 40 bytes, start with the 8-byte signature and end with the
      // 8-byte IEND marker.
      return Bytes.size() > 40 && Bytes.compare(0, 8, kSignature, 8) == 0 &&
             Bytes.compare(Bytes.size() - 8, 8, kEnd, 8) == 0;
    }
    case PictureKind::Svg:
      return Bytes.find("<svg") != std::string::npos &&
             Trimmed(Bytes, 64).find("</svg>") != std::string::npos;
    case PictureKind::Pdf:
      return Bytes.starts_with("%PDF-") && Trimmed(Bytes, 64).find("%%EOF") != std::string::npos;
  }
  return false;
}

bool CommitPicture(WholeFile& Picture, PictureKind Kind) {
  // With no temporary file there is nothing to read or check.
  if (Picture.TemporaryName().empty()) return false;
  std::ifstream In(Picture.TemporaryName(), std::ios::binary);
  // The whole file is read into memory, because the check needs both its start and its end.
  const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  if (!IsWholePicture(Bytes, Kind)) {
    Picture.Fail("the drawing was not written whole (is the disk full?)");
    return false;
  }
  return Picture.Commit();
}

}  // namespace viewer
