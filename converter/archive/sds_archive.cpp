#include "archive/sds_archive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <tuple>

#include "archive/day_file.h"
#include "archive/day_file_edges.h"
#include "archive/day_file_lock.h"
#include "archive/day_file_lookup.h"
#include "archive/hidden_file.h"
#include "archive/record_place.h"
#include "archive/sds_names.h"
#include "archive/staged_records.h"
#include "records/stream_error.h"

namespace drumlin {

namespace {

// Merges whose new files are on their way to the disk at once, each holding
// its day file's lock and two descriptors.
constexpr std::size_t kMergesAtOnce = 16;

// Descriptors a day file of the run holds: its folder, the look into it
// and its staged records.
constexpr rlim_t kDescriptorsPerDayFile = 3;
// Descriptors left for everything else: the input, standard streams, a day
// file's change, the index reading staged records ahead.
constexpr rlim_t kDescriptorsKept = 64 + kIndexDescriptorsAtOnce;
// Day files held at once at most, whatever the descriptors allow, so that
// the run's memory stays bounded.
constexpr std::size_t kMostDayFilesHeld = 8192;

// How many day files the run may hold open at once: the process's limit of
// descriptors raised as far as it may be.
std::size_t DayFilesHeldAtOnce() {
  struct rlimit Limit {};
  if (::getrlimit(RLIMIT_NOFILE, &Limit) != 0) return 16;
  if (Limit.rlim_cur < Limit.rlim_max) {
    Limit.rlim_cur = Limit.rlim_max;
    if (Limit.rlim_cur == RLIM_INFINITY || Limit.rlim_cur > (1u << 20)) Limit.rlim_cur = 1u << 20;
    if (::setrlimit(RLIMIT_NOFILE, &Limit) != 0) ::getrlimit(RLIMIT_NOFILE, &Limit);
  }
  if (Limit.rlim_cur <= kDescriptorsKept + 16 * kDescriptorsPerDayFile) return 16;
  return std::min<std::size_t>(kMostDayFilesHeld,
                               (Limit.rlim_cur - kDescriptorsKept) / kDescriptorsPerDayFile);
}

// A record of a batch with its place.
struct Placed {
  const uint8_t* Record;
  std::size_t Group;  // its day file's, by the order first met
  RecordPlace Place;
};

// Removes ".NAME.new", which a process of an earlier version made only
// under the lock of the day file NAME: where that lock is free, the file is
// left over. Where a process holds it, the file may be its, and it stays:
// the run does not wait, since it may hold other day files' locks.
void RemoveEarlierTemporary(int FolderFd, const std::string& Hidden) {
  const std::string Name = Hidden.substr(1, Hidden.size() - 5);
  const int Fd = ::openat(FolderFd, Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct flock Whole {};
  Whole.l_type = F_RDLCK;
  Whole.l_whence = SEEK_SET;
  if (Fd < 0 || ::fcntl(Fd, F_OFD_SETLK, &Whole) == 0) ::unlinkat(FolderFd, Hidden.c_str(), 0);
  if (Fd >= 0) ::close(Fd);
}

// What decides whether a day file may be written and replaced, as one
// number: the file itself and its folder, their owners, groups and modes;
// 0 where the day file is not there.
uint64_t Ownership(int FolderFd, const std::string& Name) {
  struct stat File {
  }, Folder{};
  if (::fstatat(FolderFd, Name.c_str(), &File, AT_SYMLINK_NOFOLLOW) != 0 ||
      ::fstat(FolderFd, &Folder) != 0)
    return 0;
  uint64_t Hash = 14695981039346656037u;  // FNV-1a over the fields
  for (const uint64_t Field :
       {uint64_t{File.st_dev}, uint64_t{File.st_ino}, uint64_t{File.st_uid}, uint64_t{File.st_gid},
        uint64_t{File.st_mode}, uint64_t{Folder.st_dev}, uint64_t{Folder.st_ino},
        uint64_t{Folder.st_uid}, uint64_t{Folder.st_gid}, uint64_t{Folder.st_mode}})
    for (int Byte = 0; Byte < 8; ++Byte)
      Hash = (Hash ^ ((Field >> (8 * Byte)) & 0xFF)) * 1099511628211u;
  return Hash | 1;
}

bool IsEarlierTemporary(const std::string& Name) {
  return Name.size() > 5 && Name[0] == '.' && Name.compare(Name.size() - 4, 4, ".new") == 0;
}

}  // namespace

uint64_t InputReport::NewSerial() {
  static uint64_t Made = 0;
  return ++Made;
}

struct SdsArchive::DayEntry {
  DayFileKey Key;      // its records' header bytes that name it
  std::string Folder;  // below the archive's folder
  std::string Name;
  std::string Path;
  FolderHandle FolderFd;
  std::unique_ptr<DayFileLookup> Lookup;
  std::unique_ptr<StagedRecords> Staged;
  std::list<DayEntry*>::iterator Use;
  uint64_t ListedIn = 0;  // the report that named it last
  bool Fed = true;        // since the last ForgetUnfed
  // What the day file and its folder were when they were last found able
  // to take records (see CheckEntry), as one number; 0 before.
  uint64_t Able = 0;
};

SdsArchive::SdsArchive(std::string Folder, Teller Tell, ArchiveIndex* Index)
    : Folders_(std::move(Folder)),
      Tell_(std::move(Tell)),
      Index_(Index),
      OpenLimit_(DayFilesHeldAtOnce()),
      Reach_(Folders_,
             [this](const DayFileKey& Key) -> const StagedRecords* {
               const auto Found = Entries_.find(Key);
               return Found == Entries_.end() ? nullptr : Found->second->Staged.get();
             }),
      Scratch_(std::make_unique_for_overwrite<uint8_t[]>(kRecordLength)) {}

SdsArchive::~SdsArchive() = default;

SdsArchive::DayEntry* SdsArchive::EntryFor(const uint8_t* Model, InputReport::Refusal& Refused) {
  const DayFileKey Key = DayFileKeyOf(Model);
  auto Found = Entries_.find(Key);
  if (Found != Entries_.end()) {
    DayEntry& Entry = *Found->second;
    ByUse_.splice(ByUse_.begin(), ByUse_, Entry.Use);
    return &Entry;
  }
  // Streams that cannot be archived are looked at anew every time: they
  // cost no descriptors, and the run keeps nothing of them.
  const RecordHeader Header =
      ParseHeader(*reinterpret_cast<const uint8_t(*)[kRecordHeaderLength]>(Model));
  const StreamCodes Codes = CodesOf(Header);
  Refused = {StreamName(Codes), CodeProblem(Codes), true};
  if (!Refused.Reason.empty()) return nullptr;
  Refused.ByCodes = false;
  MakeRoom();
  auto Entry = std::make_unique<DayEntry>();
  Entry->Key = Key;
  Entry->Folder = DayFolder(Codes, Header.Year);
  Entry->Name = DayFileName(Codes, Header.Year, Header.DayOfYear);
  Entry->Path = Folders_.Folder() + Entry->Folder + "/" + Entry->Name;
  bool Made = false;
  Entry->FolderFd = Folders_.Open(Entry->Folder, Refused.Reason, Made);
  if (!Refused.Reason.empty()) return nullptr;
  // A folder the run made holds nothing that a killed run left.
  if (Made) FoldersCleaned_.insert(Entry->Folder);
  Entry->Lookup =
      std::make_unique<DayFileLookup>(Entry->FolderFd.Fd(), Entry->Name, Refused.Reason);
  if (!Refused.Reason.empty()) return nullptr;
  ByUse_.push_front(Entry.get());
  Entry->Use = ByUse_.begin();
  return Entries_.emplace(Key, std::move(Entry)).first->second.get();
}

void SdsArchive::MakeRoom() {
  while (ByUse_.size() >= OpenLimit_) {
    DayEntry& Oldest = *ByUse_.back();
    CheckEntry(Oldest);
    CommitEntry(Oldest);
    ByUse_.pop_back();
    const DayFileKey Key = Oldest.Key;
    Entries_.erase(Key);
  }
}

void SdsArchive::Stage(const uint8_t* Records, std::size_t Count, InputReport& Report) {
  // The batch by day file, in the order the day files are first met, then
  // by start.
  Groups_.clear();
  std::vector<Placed> Batch;
  Batch.reserve(Count);
  for (std::size_t I = 0; I < Count; ++I) {
    const uint8_t* Record = Records + I * kRecordLength;
    const std::size_t Group = Groups_.emplace(DayFileKeyOf(Record), Groups_.size()).first->second;
    Batch.push_back(
        {Record, Group,
         PlaceOf(ParseHeader(*reinterpret_cast<const uint8_t(*)[kRecordHeaderLength]>(Record)),
                 Record)});
  }
  std::stable_sort(Batch.begin(), Batch.end(), [](const Placed& A, const Placed& B) {
    return A.Group != B.Group ? A.Group < B.Group : A.Place.Start < B.Place.Start;
  });

  std::vector<RecordPlace> ToStage;
  for (std::size_t Begin = 0; Begin < Batch.size();) {
    std::size_t End = Begin + 1;
    while (End < Batch.size() && Batch[End].Group == Batch[Begin].Group) ++End;
    InputReport::Refusal Refused;
    DayEntry* Found = EntryFor(Batch[Begin].Record, Refused);
    if (!Found) {
      if (Report.Named.insert(Refused.Stream).second) Report.Refused.push_back(Refused);
      Begin = End;
      continue;
    }
    DayEntry& Entry = *Found;
    Entry.Fed = true;
    if (Entry.ListedIn != Report.Serial) {
      Entry.ListedIn = Report.Serial;
      if (Report.Named.insert(Entry.Name).second) Report.DayFiles.push_back(Entry.Name);
    }
    ToStage.clear();
    DayNeighbours Beside(Folders_, Entry.FolderFd.Fd(), DayModel(Entry.Key));
    for (std::size_t I = Begin; I < End; ++I) {
      if (Entry.Lookup->Keeps(Batch[I].Place, Scratch_.get(), Beside))
        ++Report.AlreadyThere;
      else
        ToStage.push_back(Batch[I].Place);
    }
    if (!ToStage.empty()) {
      if (!Entry.Staged)
        Entry.Staged = std::make_unique<StagedRecords>(Entry.FolderFd.Fd(), Entry.Name, Entry.Path,
                                                       HoldInMemory_ ? &Held_ : nullptr);
      Entry.Staged->Add(ToStage);
      Report.Staged += ToStage.size();
      if (Index_ && !Entry.Staged->InMemory() && Entry.Staged->InDayFileOrder())
        Index_->Staged(Entry.Folder + "/" + Entry.Name, Entry.Staged->Fd(),
                       Entry.Staged->Count() * kRecordLength);
    }
    Begin = End;
  }
}

bool SdsArchive::HasStaged() const {
  for (const DayEntry* Entry : ByUse_)
    if (Entry->Staged) return true;
  return false;
}

void SdsArchive::ForgetUnfed() {
  for (auto It = ByUse_.begin(); It != ByUse_.end();) {
    DayEntry& Entry = **It;
    if (Entry.Fed || Entry.Staged) {
      Entry.Fed = false;
      ++It;
      continue;
    }
    It = ByUse_.erase(It);
    const DayFileKey Key = Entry.Key;
    Entries_.erase(Key);
  }
}

void SdsArchive::RemoveLeftovers(const DayEntry& Entry) {
  if (!FoldersCleaned_.insert(Entry.Folder).second) return;
  const int Fd = ::openat(Entry.FolderFd.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return;
  DIR* Folder = ::fdopendir(Fd);
  if (!Folder) {
    ::close(Fd);
    return;
  }
  std::vector<std::string> Hidden;
  while (const dirent* Item = ::readdir(Folder))
    if (Item->d_name[0] == '.') Hidden.emplace_back(Item->d_name);
  ::closedir(Folder);
  for (const std::string& Name : Hidden) {
    if (HiddenFile::IsHiddenName(Name))
      HiddenFile::RemoveIfLeftOver(Entry.FolderFd.Fd(), Name);
    else if (IsEarlierTemporary(Name))
      RemoveEarlierTemporary(Entry.FolderFd.Fd(), Name);
  }
}

void SdsArchive::CheckEntry(DayEntry& Entry) {
  if (!Entry.Staged) return;
  // A day file and folder found able before, whose owners and modes have
  // not changed since, are able still: a run that commits every second
  // looks at them with two calls instead of making a file to try.
  const uint64_t Now = Ownership(Entry.FolderFd.Fd(), Entry.Name);
  if (Now != 0 && Entry.Able == Now) return;
  Entry.Able = 0;
  const std::string Why = WhyDayFileCannotChange(Entry.FolderFd.Fd(), Entry.Name);
  if (!Why.empty()) throw StreamCreateError(Entry.Path, Why);
  Entry.Able = Now;
}

std::unique_ptr<DayFileCommit> SdsArchive::CommitOf(DayEntry& Entry) {
  Reach_.Note(Entry.Key, *Entry.Staged);
  return std::make_unique<DayFileCommit>(Entry.FolderFd.Fd(), Entry.Name, Entry.Path, *Entry.Staged,
                                         Index_, Entry.Folder + "/" + Entry.Name,
                                         Reach_.Of(Entry.Key, Entry.FolderFd.Fd()));
}

void SdsArchive::CommitEntry(DayEntry& Entry) {
  if (!Entry.Staged) return;
  if (Index_) Index_->WillChange({Entry.Folder + "/" + Entry.Name});
  RemoveLeftovers(Entry);
  const std::unique_ptr<DayFileCommit> Commit = CommitOf(Entry);
  Commit->Start();
  Commit->Finish();
  Entry.Staged.reset();
  Tell_(Entry.Name, Commit->Change());
  if (Index_) Index_->CommitDone();
}

void SdsArchive::Commit() {
  std::vector<DayEntry*> Due;
  for (DayEntry* Entry : ByUse_)
    if (Entry->Staged) Due.push_back(Entry);
  // In the order of their paths: processes that hold several day files'
  // locks at once take them in one order, so none waits for another that
  // waits for it.
  std::sort(Due.begin(), Due.end(), [](const DayEntry* A, const DayEntry* B) {
    return std::tie(A->Folder, A->Name) < std::tie(B->Folder, B->Name);
  });
  for (DayEntry* Entry : Due) CheckEntry(*Entry);
  if (Index_ && !Due.empty()) {
    std::vector<std::string> DayFiles;
    for (const DayEntry* Entry : Due) DayFiles.push_back(Entry->Folder + "/" + Entry->Name);
    Index_->WillChange(DayFiles);
  }
  // Merges wait for their new files to reach the disk a few at a time,
  // their writes under way together; a day file done meanwhile keeps its
  // lock until those before it are in place, so that no other process
  // finds a day file changed whose day before is still to change (the
  // records of the day before may hold samples of its first ones).
  std::deque<std::pair<DayEntry*, std::unique_ptr<DayFileCommit>>> Waiting;
  const auto FinishFirst = [&] {
    auto& [Entry, Commit] = Waiting.front();
    Commit->Finish();
    Entry->Staged.reset();
    Tell_(Entry->Name, Commit->Change());
    Waiting.pop_front();
  };
  for (DayEntry* Entry : Due) {
    RemoveLeftovers(*Entry);
    std::unique_ptr<DayFileCommit> Commit = CommitOf(*Entry);
    Commit->Start();
    if (!Commit->Waiting() && Waiting.empty()) {
      Entry->Staged.reset();
      Tell_(Entry->Name, Commit->Change());
      continue;
    }
    Waiting.emplace_back(Entry, std::move(Commit));
    if (Waiting.size() >= kMergesAtOnce) FinishFirst();
  }
  while (!Waiting.empty()) FinishFirst();
  if (Index_ && !Due.empty()) Index_->CommitDone();
  // With no lock held, the day files beside those the run changed where
  // its records reach across midnight into them.
  Reach_.LookAgain(Index_, Tell_);
}

}  // namespace drumlin
