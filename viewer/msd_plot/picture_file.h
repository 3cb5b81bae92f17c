// A picture written whole or not at all (see common/whole_file.h), checked
// before it takes its name to be a complete picture of its kind.
#pragma once

#include <string>

#include "common/whole_file.h"
#include "msd_plot/options.h"

namespace viewer {

// True when Bytes hold a complete picture of Kind: the PNG signature and
// closing IEND chunk, an SVG ending with </svg>, a PDF with its %%EOF.
bool IsWholePicture(const std::string& Bytes, PictureKind Kind);

// Puts the drawing in place when it is a whole picture of Kind.
bool CommitPicture(WholeFile& Picture, PictureKind Kind);

}  // namespace viewer
