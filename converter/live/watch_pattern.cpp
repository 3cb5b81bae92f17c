#include "live/watch_pattern.h"

#include <fnmatch.h>

#include <cstring>

namespace drumlin {

namespace {

bool HasWildcard(const std::string& Text) {
  return Text.find_first_of("*?[\\") != std::string::npos;
}

bool Matches(const std::string& Pattern, const char* Entry) {
  // "." and ".." never match, not even a "*" level, so following never enters a folder itself or
  // its parent.
  if (std::strcmp(Entry, ".") == 0 || std::strcmp(Entry, "..") == 0) return false;
  if (!HasWildcard(Pattern)) return Pattern == Entry;
  return ::fnmatch(Pattern.c_str(), Entry, 0) == 0;
}

}  // namespace

WatchPattern WatchPattern::Of(const std::string& Parameter) {
  WatchPattern Pattern;
  std::size_t Begin = 0;
  if (!Parameter.empty() && Parameter.front() == '/') {
    Pattern.Root = "/";
    Begin = 1;
  }
  const std::size_t Slash = Parameter.rfind('/');
  // Everything before the last slash is folders. For "/x.YCF", FolderEnd is 0 and Begin is 1, so
  // no levels are made.
  const std::size_t FolderEnd = Slash == std::string::npos ? 0 : Slash;
  while (Begin < FolderEnd) {
    std::size_t End = Parameter.find('/', Begin);
    if (End == std::string::npos || End > FolderEnd) End = FolderEnd;
    const std::string Level = Parameter.substr(Begin, End - Begin);
    if (!Level.empty() && Level != ".") Pattern.Levels.push_back(Level);
    Begin = End + 1;
  }
  Pattern.Name = Slash == std::string::npos ? Parameter : Parameter.substr(Slash + 1);
  return Pattern;
}

std::string WatchPattern::FolderAt(const std::vector<std::string>& Names) const {
  std::string Folder = Root;
  for (const std::string& Level : Names) Folder += Level + "/";
  return Folder;
}

bool WatchPattern::LevelMatches(std::size_t Depth, const char* Entry) const {
  return Depth < Levels.size() && Matches(Levels[Depth], Entry);
}

bool WatchPattern::NameMatches(const char* Entry) const { return Matches(Name, Entry); }

std::size_t WatchPattern::PlainDepth() const {
  std::size_t Depth = 0;
  while (Depth < Levels.size() && !HasWildcard(Levels[Depth])) ++Depth;
  return Depth;
}

}  // namespace drumlin
