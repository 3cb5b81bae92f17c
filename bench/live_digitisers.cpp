// The live archive's benchmark: simulated digitisers write their hourly YCF
// files block by block, each block when its last sample is due (the pace
// of a real digitiser, sped up by a factor), while DRUMLIN /watch follows
// them into an archive. Prints, for the period simulated:
//   latency   from a block's write to its samples in their day file (p50,
//             p99) beside the time a record takes to fill, sped up alike;
//   cpu       DRUMLIN's processor time, and that of one batch run over the
//             same complete files into a fresh archive (the plain
//             conversion);
//   wakeups   DRUMLIN's context switches while nothing arrives (3 s idle);
//   memory    DRUMLIN's resident memory at the end of the first and of the
//             last simulated day;
//   same      whether the live archive is byte for byte the batch run's.
//
//   live_digitisers DRUMLIN WORK SYSTEMS HOURS SPEEDUP
//
// SYSTEMS three-component digitisers at 100 samples/s, mixed data (4 of 5
// blocks of 8-bit differences, 1 of 16-bit). WORK is made anew and kept
// (WORK/in holds the files, for the restart figures of scripts/bench.sh).
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_series.h"
#include "testsupport/base36.h"
#include "testsupport/reference_time.h"
#include "testsupport/ycf_writer.h"

using namespace drumlin;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRate = 100;
constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char* kComponents[] = {"Z", "N", "E"};

// A stream of a digitiser: its next block, made when due.
struct Stream {
  std::string Station;
  char Component;
  YcfHeaderSpec Header;
  UsTime Next;
  int32_t Value = 0;
  long Made = 0;
};

// What one block written was: its stream, the end of its samples and when
// it was written.
struct Written {
  std::size_t Stream;
  UsTime End;
  Clock::time_point At;
};

// How far the archive holds a stream, from when on.
struct Coverage {
  UsTime End;
  Clock::time_point Seen;
};

std::string StreamKey(const std::string& Station, char Component) {
  return Station + "." + Component;
}

// A child process: DRUMLIN with its output into a log.
struct Child {
  pid_t Pid = -1;
  rusage Usage{};
  int Status = 0;

  void Start(const std::vector<std::string>& Words, const std::string& Log) {
    std::vector<char*> Argv;
    std::vector<std::string> Copy = Words;
    for (std::string& W : Copy) Argv.push_back(W.data());
    Argv.push_back(nullptr);
    Pid = ::fork();
    if (Pid == 0) {
      const int Fd = ::open(Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(Fd, 1);
      ::dup2(Fd, 2);
      ::execv(Argv[0], Argv.data());
      ::_exit(127);
    }
  }
  void Wait() { ::wait4(Pid, &Status, 0, &Usage); }
  double UserSeconds() const {
    return static_cast<double>(Usage.ru_utime.tv_sec) +
           static_cast<double>(Usage.ru_utime.tv_usec) / 1e6;
  }
  double CpuSeconds() const {
    return static_cast<double>(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
           static_cast<double>(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
  }
};

long StatusField(pid_t Pid, const std::string& Name) {
  std::ifstream In("/proc/" + std::to_string(Pid) + "/status");
  for (std::string Line; std::getline(In, Line);)
    if (Line.rfind(Name + ":", 0) == 0) return std::atol(Line.c_str() + Name.size() + 1);
  return -1;
}

// Follows the archive's folders with inotify and reads every record that
// lands in a day file, keeping when each stream's coverage grew.
class ArchiveWatch {
 public:
  explicit ArchiveWatch(std::string Folder) : Folder_(std::move(Folder)) {
    Fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    Add(Folder_);
    Thread_ = std::thread([this] { Run(); });
  }
  ~ArchiveWatch() {
    Stop_ = true;
    Thread_.join();
    ::close(Fd_);
  }
  std::map<std::string, std::vector<Coverage>> Result() {
    std::lock_guard<std::mutex> Hold(Mutex_);
    return Grown_;
  }
  std::vector<double> RecordSeconds() {
    std::lock_guard<std::mutex> Hold(Mutex_);
    return Durations_;
  }

 private:
  void Add(const std::string& Folder) {
    const int Wd = ::inotify_add_watch(Fd_, Folder.c_str(),
                                       IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_CLOSE_WRITE);
    if (Wd >= 0) Folders_[Wd] = Folder;
    std::error_code Ignored;
    for (const auto& Entry : fs::directory_iterator(Folder, Ignored)) {
      if (Entry.is_directory(Ignored))
        Add(Entry.path().string());
      else if (Folder != Folder_)
        Read(Entry.path().string());
    }
  }
  void Read(const std::string& Path) {
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) return;
    struct stat Info {};
    ::fstat(Fd, &Info);
    auto& [Inode, Size] = Files_[Path];
    if (Inode != Info.st_ino) Size = 0;  // written anew
    Inode = Info.st_ino;
    uint8_t Header[64];
    const Clock::time_point Now = Clock::now();
    for (; Size + 4096 <= static_cast<uint64_t>(Info.st_size); Size += 4096) {
      if (::pread(Fd, Header, sizeof Header, static_cast<off_t>(Size)) != sizeof Header) break;
      const std::string Station(reinterpret_cast<char*>(Header + 8), 5);
      const char Component = static_cast<char>(Header[17]);
      const auto Be16 = [&](int At) {
        return static_cast<uint16_t>(Header[At] << 8 | Header[At + 1]);
      };
      const UsTime Start = test::YearDayToUs(Be16(20), Be16(22)) +
                           ((Header[24] * 60 + Header[25]) * 60 + Header[26]) * kUsPerSecond +
                           Be16(28) * 100;
      const UsTime End = Start + Be16(30) * kUsPerSecond / kRate;
      const std::string Key = StreamKey(Station.substr(0, Station.find(' ')), Component);
      std::lock_guard<std::mutex> Hold(Mutex_);
      Durations_.push_back(static_cast<double>(Be16(30)) / kRate);
      auto& Grown = Grown_[Key];
      if (Grown.empty() || Grown.back().End < End) Grown.push_back({End, Now});
    }
    ::close(Fd);
  }
  void Run() {
    std::vector<char> Buffer(64 * 1024);
    while (!Stop_) {
      const ssize_t Got = ::read(Fd_, Buffer.data(), Buffer.size());
      if (Got <= 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        continue;
      }
      for (ssize_t At = 0; At < Got;) {
        inotify_event Event;
        std::memcpy(&Event, Buffer.data() + At, sizeof Event);
        const std::string Name = Event.len ? std::string(Buffer.data() + At + sizeof Event) : "";
        At += static_cast<ssize_t>(sizeof Event + Event.len);
        const auto Folder = Folders_.find(Event.wd);
        if (Folder == Folders_.end() || Name.empty() || Name[0] == '.') continue;
        const std::string Path = Folder->second + "/" + Name;
        if (Event.mask & IN_ISDIR)
          Add(Path);
        else if (Folder->second != Folder_)  // day files lie in folders below (not the index)
          Read(Path);
      }
    }
  }

  std::string Folder_;
  int Fd_;
  std::map<int, std::string> Folders_;
  std::map<std::string, std::pair<ino_t, uint64_t>> Files_;
  std::mutex Mutex_;
  std::map<std::string, std::vector<Coverage>> Grown_;
  std::vector<double> Durations_;
  std::atomic<bool> Stop_{false};
  std::thread Thread_;
};

double Percentile(std::vector<double> Values, double Part) {
  if (Values.empty()) return 0;
  std::sort(Values.begin(), Values.end());
  return Values[std::min(Values.size() - 1,
                         static_cast<std::size_t>(Part * static_cast<double>(Values.size())))];
}

bool SameTrees(const std::string& A, const std::string& B) {
  std::map<std::string, std::string> Files[2];
  const std::string Roots[2] = {A, B};
  for (int I = 0; I < 2; ++I)
    for (const auto& Entry : fs::recursive_directory_iterator(Roots[I]))
      // The day files, not the archive's index beside them (its times differ).
      if (Entry.is_regular_file() && Entry.path().parent_path() != fs::path(Roots[I])) {
        std::ifstream In(Entry.path(), std::ios::binary);
        std::stringstream Bytes;
        Bytes << In.rdbuf();
        Files[I][fs::relative(Entry.path(), Roots[I]).string()] = Bytes.str();
      }
  return Files[0] == Files[1];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: live_digitisers DRUMLIN WORK SYSTEMS HOURS SPEEDUP\n");
    return 2;
  }
  const std::string Drumlin = argv[1];
  const std::string Work = fs::absolute(argv[2]).string();
  const int Systems = std::atoi(argv[3]);
  const double Hours = std::atof(argv[4]);
  const double Speedup = std::atof(argv[5]);
  if (Systems < 1 || Systems > 1296 || Hours <= 0 || Speedup <= 0) return 2;
  fs::remove_all(Work);
  fs::create_directories(Work + "/in");
  fs::create_directories(Work + "/arch");

  std::vector<Stream> Streams;
  const UsTime Begin = test::EncodeUsDate(2024, 5, 1);
  for (int Y = 0; Y < Systems; ++Y) {
    const std::string Station = std::string("L") + kDigits[Y / 36 % 36] + kDigits[Y % 36];
    for (const char* Component : kComponents) {
      Stream S;
      S.Station = Station;
      S.Component = Component[0];
      S.Header.SystemId = test::Base36Value(Station);
      S.Header.StreamId = test::Base36Value(Station + Component + "2");
      S.Header.RateCode = kRate;
      S.Next = Begin;
      Streams.push_back(S);
    }
  }

  Child Live;
  Live.Start(
      {Drumlin, Work + "/in/*.YCF", "/sds:" + Work + "/arch", "/streams", "/net:XX", "/watch"},
      Work + "/live.log");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ArchiveWatch Archive(Work + "/arch");

  // Every stream's blocks in the order they are due, each written into its
  // digitiser's file of the hour when its last sample is due.
  bench::Series Random(4242);
  std::vector<int32_t> Samples;
  std::vector<Written> Log;
  std::map<std::string, int> Files;  // the open file of each digitiser
  std::map<std::string, std::string> FileNames;
  const UsTime End = Begin + static_cast<UsTime>(Hours * 3600) * kUsPerSecond;
  const Clock::time_point Start = Clock::now();
  long RssFirstDay = -1;
  const auto WallOf = [&](UsTime Data) {
    return Start + std::chrono::microseconds(
                       static_cast<int64_t>(static_cast<double>(Data - Begin) / Speedup));
  };
  for (;;) {
    std::size_t Pick = 0;
    for (std::size_t I = 1; I < Streams.size(); ++I)
      if (Streams[I].Next < Streams[Pick].Next) Pick = I;
    Stream& S = Streams[Pick];
    if (S.Next >= End) break;
    S.Header.Compression = S.Made % 5 == 4 ? 2 : 4;
    Samples.assign(std::size_t{S.Header.Compression} * 250, 0);
    for (int32_t& V : Samples) {
      V = S.Value;
      S.Value += Random.Next(S.Header.Compression == 4 ? 100 : 2000);
    }
    SetBlockStart(S.Header, S.Next);
    const YcfBlock Block = MakeDataBlock(S.Header, Samples);
    const UsTime BlockEnd = S.Next + static_cast<UsTime>(Samples.size()) * kUsPerSecond / kRate;
    std::this_thread::sleep_until(WallOf(BlockEnd));
    if (RssFirstDay < 0 && BlockEnd - Begin >= 24 * 3600 * kUsPerSecond)
      RssFirstDay = StatusField(Live.Pid, "VmRSS");
    // The hour's file of the digitiser (opened when its first block comes).
    const UsTime Hour = S.Next - S.Next % (3600 * kUsPerSecond);
    char Name[64];
    std::snprintf(Name, sizeof Name, "%s_%lld.YCF", S.Station.c_str(),
                  static_cast<long long>((Hour - Begin) / (3600 * kUsPerSecond)));
    std::string& Current = FileNames[S.Station];
    if (Current != Name) {
      if (Files.count(S.Station)) ::close(Files[S.Station]);
      Current = Name;
      Files[S.Station] =
          ::open((Work + "/in/" + Name).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    }
    if (::write(Files[S.Station], Block.Bytes, sizeof Block.Bytes) != sizeof Block.Bytes) return 1;
    Log.push_back({Pick, BlockEnd, Clock::now()});
    S.Next = BlockEnd;
    S.Value = Samples.back();
    ++S.Made;
  }
  for (const auto& [Station, Fd] : Files) ::close(Fd);
  const Clock::time_point WrittenAll = Clock::now();

  // The last records in, then a quiet while for the wakeups.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const long RssLastDay = StatusField(Live.Pid, "VmRSS");
  const long SwitchesBefore = StatusField(Live.Pid, "voluntary_ctxt_switches") +
                              StatusField(Live.Pid, "nonvoluntary_ctxt_switches");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const long Wakeups = StatusField(Live.Pid, "voluntary_ctxt_switches") +
                       StatusField(Live.Pid, "nonvoluntary_ctxt_switches") - SwitchesBefore;
  ::kill(Live.Pid, SIGTERM);
  Live.Wait();
  const auto Grown = Archive.Result();

  // Latency of every block: until its stream's coverage reached its end.
  std::vector<double> Latency;
  std::size_t Missing = 0;
  for (const Written& W : Log) {
    const Stream& S = Streams[W.Stream];
    const auto Found = Grown.find(StreamKey(S.Station, S.Component));
    if (Found == Grown.end()) {
      ++Missing;
      continue;
    }
    const auto At = std::lower_bound(Found->second.begin(), Found->second.end(), W.End,
                                     [](const Coverage& C, UsTime T) { return C.End < T; });
    if (At == Found->second.end()) {
      ++Missing;
      continue;
    }
    Latency.push_back(std::chrono::duration<double>(At->Seen - W.At).count());
  }
  const double Fill = Percentile(Archive.RecordSeconds(), 0.5) / Speedup;

  // The plain conversion of the same complete files, into a fresh archive.
  Child Plain;
  Plain.Start({Drumlin, Work + "/in/*.YCF", "/sds:" + Work + "/ref", "/streams", "/net:XX"},
              Work + "/plain.log");
  Plain.Wait();
  const bool Same = SameTrees(Work + "/arch", Work + "/ref");

  std::printf("blocks %zu in %.1f s; latency p50 %.3f s p99 %.3f s; fill %.3f s; missing %zu\n",
              Log.size(), std::chrono::duration<double>(WrittenAll - Start).count(),
              Percentile(Latency, 0.5), Percentile(Latency, 0.99), Fill, Missing);
  std::printf("cpu live %.3f s (user %.3f) plain %.3f s (user %.3f)\n", Live.CpuSeconds(),
              Live.UserSeconds(), Plain.CpuSeconds(), Plain.UserSeconds());
  std::printf("wakeups %ld\n", Wakeups);
  std::printf("rss first-day %ld kB last %ld kB\n", RssFirstDay, RssLastDay);
  std::printf("same %s\n", Same ? "yes" : "no");
  return WEXITSTATUS(Live.Status) == 0 && Same ? 0 : 1;
}
