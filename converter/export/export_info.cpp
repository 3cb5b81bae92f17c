#include "export/export_info.h"

#include <string>

#include "blocks/stream_id.h"
#include "export/ascii_text.h"
#include "export/export_tokens.h"
#include "export/ini_file.h"
#include "export/ini_file_name.h"

namespace drumlin {

namespace {

// Characters of Text from position Begin on, at most Count of them.
std::string TakeAfter(const std::string& Text, std::size_t Begin, std::size_t Count) {
  return Begin < Text.size() ? Text.substr(Begin, Count) : std::string();
}

bool StartsWith(const std::string& Text, const char* Prefix) { return Text.rfind(Prefix, 0) == 0; }

std::string DropLast(const std::string& Text, std::size_t Count) {
  return Text.size() > Count ? Text.substr(0, Text.size() - Count) : std::string();
}

// The parse of the export parameters file, kept while the file stays the
// same: it is read again only when its identity, size or modification time
// has changed since, so that an edit between runs still takes effect.
struct CachedIniFile {
  std::string Name;
  FileVersion Version;
  IniFile Ini;
  bool Valid = false;
};

bool LastLookupFoundNothing = false;

const IniFile& CurrentIniFile(const std::string& Name) {
  static CachedIniFile Cache;
  const std::optional<FileVersion> Now = RegularFileVersion(Name);
  if (Now && Cache.Valid && Cache.Name == Name && Cache.Version == *Now) return Cache.Ini;
  Cache.Valid = false;
  Cache.Ini = IniFile::Read(Name, &Cache.Version);
  Cache.Name = Name;
  // Only a regular file that stayed the same while it was read is kept; a
  // missing one is looked for again at the next run.
  Cache.Valid = Now && Cache.Version == *Now;
  LastLookupFoundNothing = !Now && Cache.Version == FileVersion{};
  return Cache.Ini;
}

}  // namespace

bool IniFileMissing() { return LastLookupFoundNothing; }

void ApplyExportInfo(RecordRun& Run, const YcfBlock& Block) {
  if (IniFileName.empty()) return;
  const std::string StreamText = Base36Id(StreamId(Block));
  const std::string SystemText = Base36Id(SystemId(Block));
  const IniFile& Ini = CurrentIniFile(IniFileName);
  const std::string Keys[] = {
      SystemText,
      SystemText + "-" + DropLast(StreamText, 2),
      SystemText + "-" + DropLast(StreamText, 1),
      SystemText + "-" + StreamText,
  };
  for (const std::string& Key : Keys) ApplyExportTokens(Run, Ini.Value("EXPORTINFO", Key));
}

void ApplyExportTokens(RecordRun& Run, std::string Value) {
  std::string Token;
  while (!Value.empty()) {
    NextToken(Value, Token);
    const std::string T = UpperAscii(Token);
    if (StartsWith(T, "NET:"))
      Run.SetNetwork(TakeAfter(T, 4, 2));
    else if (StartsWith(T, "STA:"))
      Run.SetStation(TakeAfter(T, 4, 5));
    else if (StartsWith(T, "CHAN:"))
      Run.SetChannel(TakeAfter(T, 5, 3));
    else if (StartsWith(T, "LOC:"))
      Run.SetLocation(TakeAfter(T, 4, 2));
  }
}

}  // namespace drumlin
