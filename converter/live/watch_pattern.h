// A file name or pattern followed by the live archive, split into the
// folder levels it names and the name of its files. Any level may be a
// shell wildcard ("incoming/*/*.YCF": a folder per digitiser, each made
// whenever a digitiser is added), so that folders made after the start are
// followed too. Matching is that of the command line's names: case
// significant, a leading '.' matched like any other character.
#pragma once

#include <string>
#include <vector>

namespace drumlin {

struct WatchPattern {
  // Where the levels start: "/" for an absolute pattern, "" for one below
  // the current folder.
  std::string Root;
  // The folder levels below Root, each a name or a wildcard pattern; "."
  // and empty levels ("a//b") are dropped, ".." kept as a name.
  std::vector<std::string> Levels;
  // The name part: the files' name or wildcard pattern.
  std::string Name;

  static WatchPattern Of(const std::string& Parameter);

  // The folder that Levels[0, Depth) name below Root, ending in '/' (""
  // for the current folder at depth 0).
  std::string FolderAt(const std::vector<std::string>& Names) const;

  // Whether the entry Entry of a folder at Depth (levels matched so far)
  // is a folder to follow (Depth < Levels.size()) or a file to follow
  // (Depth == Levels.size()).
  // Entry: a name ended by a NUL.
  bool LevelMatches(std::size_t Depth, const char* Entry) const;
  bool NameMatches(const char* Entry) const;
  // The depth of the deepest level that holds no wildcard, counted from
  // the root: the levels above it name one folder each.
  std::size_t PlainDepth() const;
};

}  // namespace drumlin
