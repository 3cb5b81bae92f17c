/*
 * Maps each input file name to the name of its miniSEED output, either beside the input or in the
 * folder the "/o:" switch names, and records which input claimed each output name.
 * AbsoluteDirectory turns that folder into an absolute path ending in '/', with "~", "." and ".."
 * resolved. For creates the folder and its missing parents only on the first call that needs it.
 * Claim lets a caller see when two inputs would write to the same output.
 */
#include "driver/output_names.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "driver/switches.h"
#include "export/ascii_text.h"

namespace drumlin {

namespace {

// data.YCF and data.ycf become data.msd; any other name gets ".msd" appended.
std::string OutputNameBeside(const std::string& InputName) {
  // The dot counts only when it is after the last slash, so "in.d/data" gets ".msd" appended and
  // becomes "in.d/data.msd".
  const std::size_t Slash = InputName.rfind('/');
  const std::size_t Dot = InputName.rfind('.');
  const bool HasExtension = Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash);
  // The match ignores letter case, so both ".YCF" and ".ycf" lose their four characters;
  // "a.YCF.bak" keeps its ".bak" and becomes "a.YCF.bak.msd".
  if (HasExtension && UpperAscii(InputName.substr(Dot)) == ".YCF")
    return InputName.substr(0, InputName.size() - 4) + ".msd";
  return InputName + ".msd";
}

// The home directory a shell puts for "~" (User empty) or "~User".
std::optional<std::string> HomeDirectory(const std::string& User) {
  if (User.empty()) {
    // HOME is tried before the password database.
    if (const char* Home = std::getenv("HOME")) return std::string(Home);
    if (const passwd* Entry = ::getpwuid(::getuid())) return std::string(Entry->pw_dir);
    return std::nullopt;
  }
  if (const passwd* Entry = ::getpwnam(User.c_str())) return std::string(Entry->pw_dir);
  return std::nullopt;
}

std::string CurrentDirectory() {
  std::vector<char> Buffer(4096);
  // The buffer doubles while getcwd reports ERANGE; any other failure gives "/".
  while (!::getcwd(Buffer.data(), Buffer.size())) {
    if (errno != ERANGE) return "/";
    Buffer.resize(Buffer.size() * 2);
  }
  return Buffer.data();
}

}  // namespace

std::string AbsoluteDirectory(std::string Dir) {
  // Dir must not be empty. The slash is added first, so the find below always succeeds: "~bob"
  // becomes "~bob/", with Slash 4 and user "bob".
  if (Dir.back() != '/') Dir += '/';
  if (Dir.front() == '~') {
    const std::size_t Slash = Dir.find('/');
    if (const auto Home = HomeDirectory(Dir.substr(1, Slash - 1)))
      Dir = *Home + "/" + Dir.substr(Slash + 1);
  }
  // A "~" path whose user is unknown stays unchanged and is taken as relative to the current
  // directory.
  if (Dir.front() != '/') Dir = CurrentDirectory() + "/" + Dir;

  std::vector<std::string> Parts;
  std::size_t Begin = 0;
  while (Begin < Dir.size()) {
    std::size_t End = Dir.find('/', Begin);
    if (End == std::string::npos) End = Dir.size();
    const std::string Part = Dir.substr(Begin, End - Begin);
    // ".." at the root is dropped, so "/a/./b/../c" gives "/a/c/" and "/.." gives "/".
    if (Part == "..") {
      if (!Parts.empty()) Parts.pop_back();
    } else if (!Part.empty() && Part != ".") {
      Parts.push_back(Part);
    }
    Begin = End + 1;
  }
  std::string Result = "/";
  for (const std::string& Part : Parts) Result += Part + "/";
  return Result;
}

namespace {

// Creates Dir and every missing parent; failures show when the output opens.
void CreateDirectories(const std::string& Dir) {
  // The search starts at 1 to skip the root. Since Dir ends in '/', its last prefix is Dir itself.
  // mkdir errors such as an existing folder are ignored.
  for (std::size_t Slash = Dir.find('/', 1); Slash != std::string::npos;
       Slash = Dir.find('/', Slash + 1))
    ::mkdir(Dir.substr(0, Slash).c_str(), 0777);
}

}  // namespace

OutputNames::OutputNames() {
  const std::string Dir = SwitchValue(kOutputDirectorySwitch, "");
  // An empty "/o:" value leaves Directory_ empty, so outputs go beside their inputs.
  if (!Dir.empty()) Directory_ = AbsoluteDirectory(Dir);
}

std::string OutputNames::For(const std::string& InputName) {
  const std::string Beside = OutputNameBeside(InputName);
  if (Directory_.empty()) return Beside;
  if (!Created_) CreateDirectories(Directory_);
  Created_ = true;
  // With no slash in Beside, rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  return Directory_ + Beside.substr(Beside.rfind('/') + 1);
}

std::optional<std::string> OutputNames::Claim(const std::string& Output, const std::string& Input) {
  const auto [Entry, New] = Claimed_.try_emplace(Output, Input);
  // The first input to claim a name keeps it. A later claim gets that first input back and changes
  // nothing.
  if (New) return std::nullopt;
  return Entry->second;
}

}  // namespace drumlin
