// An SDS archive below one folder, and a run's records on their way into
// it. While the run converts, every record goes to the day file of its
// stream and day: a record that day file keeps already is counted and
// left, the others wait for the end of the run beside it (StagedRecords).
// At the end every day file takes all of the run's records at once, under
// its lock (CommitToDayFile): each is written at most once per run, in
// whatever order the inputs came, and holds whole records of its stream
// and day, sorted by start.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "archive/archive_folders.h"
#include "archive/archive_index.h"
#include "archive/midnight_reach.h"
#include "archive/record_merge.h"
#include "archive/record_place.h"
#include "archive/staged_records.h"
#include "records/record_sink.h"

namespace drumlin {

class DayFileCommit;

// What the records of one input did on their way to the archive.
struct InputReport {
  // Tells one report from every other of the process.
  static uint64_t NewSerial();
  const uint64_t Serial = NewSerial();
  uint64_t Staged = 0;                // records waiting for their day files
  uint64_t AlreadyThere = 0;          // records whose samples the archive keeps already
  std::vector<std::string> DayFiles;  // the day files they are for, in the order first met
  // Streams whose records are not archived, each with why: its codes
  // cannot name a day file, or a folder or its day file is a link.
  struct Refusal {
    std::string Stream;  // "XX.DM07..HHZ"
    std::string Reason;
    bool ByCodes = false;
  };
  std::vector<Refusal> Refused;
  // The day files and refused streams named above, each once.
  std::unordered_set<std::string> Named;
};

class SdsArchive {
 public:
  // Called once for every day file a run changes or finds it must not,
  // as soon as it is done.
  using Teller = std::function<void(const std::string& Name, const DayFileChange& Change)>;

  // Folder: absolute, ending in '/'; made with its missing parents when the
  // first day folder is. Where Index is given (it must outlive the
  // archive), it is told of every day file's change as it happens.
  SdsArchive(std::string Folder, Teller Tell, ArchiveIndex* Index = nullptr);
  // Records still staged go with the run: their day files stay as they were.
  ~SdsArchive();
  SdsArchive(const SdsArchive&) = delete;
  SdsArchive& operator=(const SdsArchive&) = delete;

  // Takes Count records lying back to back at Records, from one input.
  // Raises StreamError naming the day file whose records cannot be staged.
  void Stage(const uint8_t* Records, std::size_t Count, InputReport& Report);

  // Puts every staged record into its day file, each day file once, in the
  // order of their paths. Before any day file changes, every one of them
  // is looked at: one that could not take its records (see
  // WhyDayFileCannotChange) ends the run with StreamCreateError naming it,
  // nothing changed. Hidden files that killed runs left in the folders
  // written into are removed. A day file that fails raises StreamError
  // naming it, left as it was; those done before hold all of the run's
  // records for them.
  void Commit();

  // Whether records wait for a Commit.
  bool HasStaged() const;

  // From now on records wait for their commit in memory, up to Records of
  // them for all day files together (more go to their staging files): for
  // runs that commit every second.
  void HoldStagedInMemory(std::size_t Records) {
    Held_.Left = Records;
    HoldInMemory_ = true;
  }

  // Lets go of the day files that were fed no record since the last call
  // and wait for none (their descriptors and what the run knows of them),
  // so that a process that runs for weeks holds only the day files of
  // late. A day file let go is looked at anew when records come for it.
  void ForgetUnfed();

 private:
  struct DayEntry;

  // The entry of the day file whose records look like Model (a header);
  // null, with Refused telling the stream and why, where its records cannot
  // be archived.
  DayEntry* EntryFor(const uint8_t* Model, InputReport::Refusal& Refused);
  // Commits the least recently fed entry and drops it, when as many day
  // files are held open as the run may hold.
  void MakeRoom();
  // Raises StreamCreateError naming the day file of Entry when it could not
  // take the run's records (see WhyDayFileCannotChange).
  void CheckEntry(DayEntry& Entry);
  void CommitEntry(DayEntry& Entry);
  // Removes what killed runs left in the folder of Entry (once per folder
  // and run).
  void RemoveLeftovers(const DayEntry& Entry);
  std::unique_ptr<DayFileCommit> CommitOf(DayEntry& Entry);

  ArchiveFolders Folders_;
  Teller Tell_;
  ArchiveIndex* Index_;
  std::unordered_map<DayFileKey, std::unique_ptr<DayEntry>, DayFileKeyHash> Entries_;
  // The day files of the batch at hand, by the order first met.
  std::unordered_map<DayFileKey, std::size_t, DayFileKeyHash> Groups_;
  std::list<DayEntry*> ByUse_;  // open entries, the most recently fed first
  std::size_t OpenLimit_;
  HeldRecordsBudget Held_;
  bool HoldInMemory_ = false;
  std::unordered_set<std::string> FoldersCleaned_;
  MidnightReach Reach_;
  std::unique_ptr<uint8_t[]> Scratch_;
};

class ArchiveIngest : public RecordSink {
 public:
  explicit ArchiveIngest(SdsArchive& Archive) : Archive_(Archive) {}

  void TakeRecords(const uint8_t* Records, std::size_t Count) override {
    Archive_.Stage(Records, Count, Report_);
  }

  const InputReport& Report() const { return Report_; }

 private:
  SdsArchive& Archive_;
  InputReport Report_;
};

}  // namespace drumlin
