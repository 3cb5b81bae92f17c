// What the tests of the live archive share: DRUMLIN /watch running in the
// background with its output in a log, a digitiser writing its files block
// by block (part blocks too) as a real one does, and waiting for what the
// live archive is expected to do by then.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive_fixture.h"

namespace drumlin::test {

// DRUMLIN with Arguments in WorkDir, standard output and error in a log.
class LiveDrumlin {
 public:
  LiveDrumlin(const std::vector<std::string>& Arguments, const std::string& WorkDir);
  // A process still running is killed (kill -9).
  ~LiveDrumlin();
  LiveDrumlin(const LiveDrumlin&) = delete;
  LiveDrumlin& operator=(const LiveDrumlin&) = delete;

  // Everything it wrote so far.
  std::string Log() const;
  // How many lines of the log hold Text.
  int Count(const std::string& Text) const;
  // Sends Signal and waits for the process to end; its exit status, or -1
  // when a signal ended it.
  int Stop(int Signal);
  bool Running();

 private:
  pid_t Pid_ = -1;
  std::string LogPath_;
};

// Whether Condition holds within Limit, looked at every few milliseconds.
bool Eventually(const std::function<bool()>& Condition,
                std::chrono::milliseconds Limit = std::chrono::seconds(60));

// The command line of a live archive of in/ (Pattern below it) into arch/.
std::vector<std::string> LiveArguments(const std::vector<std::string>& Extra = {},
                                       const std::string& Pattern = "in/*.YCF");

// A digitiser's file written bit by bit: blocks at a time, or any part.
class GrowingFile {
 public:
  GrowingFile(std::string Path, std::string Bytes);
  ~GrowingFile();
  GrowingFile(const GrowingFile&) = delete;
  GrowingFile& operator=(const GrowingFile&) = delete;

  // Writes the next Count bytes (as far as there are), open until Close.
  void Write(std::size_t Count);
  void Close();
  bool Done() const { return Written_ == Bytes_.size(); }
  std::size_t Written() const { return Written_; }
  std::size_t Size() const { return Bytes_.size(); }

 private:
  std::string Path_;
  std::string Bytes_;
  std::size_t Written_ = 0;
  int Fd_ = -1;
};

// The archive below Folder, with the day files' names relative to it.
using ArchiveTree = std::map<std::string, std::string>;

// The records of an archive, each day file checked whole with libmseed.
std::multiset<std::string> ArchiveRecords(const std::string& Folder);

// The archive that one batch run over Files (name -> bytes) makes.
ArchiveTree OneShotArchive(const std::map<std::string, std::string>& Files);

}  // namespace drumlin::test
