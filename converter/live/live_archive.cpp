#include "live/live_archive.h"

#include <malloc.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "live/follower.h"
#include "live/writer_check.h"

namespace drumlin {

namespace {

// SIGTERM and SIGINT, taken as events: the one that comes ends the process
// between two steps, never inside a commit.
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&Set_);
    sigaddset(&Set_, SIGTERM);
    sigaddset(&Set_, SIGINT);
    if (::sigprocmask(SIG_BLOCK, &Set_, nullptr) != 0 ||
        (Fd_ = ::signalfd(-1, &Set_, SFD_NONBLOCK | SFD_CLOEXEC)) < 0)
      throw std::runtime_error(std::string("cannot take signals: ") + std::strerror(errno));
  }
  ~StopSignals() { ::close(Fd_); }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  int Fd() const { return Fd_; }
  // The signal that came; 0 for none.
  int Taken() {
    signalfd_siginfo Info{};
    if (::read(Fd_, &Info, sizeof Info) != static_cast<ssize_t>(sizeof Info)) return 0;
    return static_cast<int>(Info.ssi_signo);
  }

 private:
  sigset_t Set_{};
  int Fd_ = -1;
};

int Stopped(Follower& Live, int Signal) {
  std::cout << "Stopping (" << ::strsignal(Signal) << ")" << std::endl;
  return Live.Stop();
}

}  // namespace

int FollowIntoArchive(const LiveOptions& Options) {
  IgnoreLeaseBreaks();
  // The buffers of a commit are made and let go every second: kept by the
  // allocator instead of given back to the system each time, they cost no
  // page faults the next time (memory stays at what a commit takes).
  ::mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  ::mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  StopSignals Signals;
  Follower Live(Options);
  int Signal = 0;
  Live.Backlog([&] { return (Signal = Signals.Taken()) != 0; });
  if (Signal != 0) return Stopped(Live, Signal);
  for (;;) {
    int Timeout = -1;
    if (const auto Due = Live.NextDue()) {
      const auto Left = *Due - Follower::Clock::now();
      Timeout = Left <= Follower::Clock::duration::zero()
                    ? 0
                    : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(Left).count());
    }
    // While a round waits, events gather in the kernel's queue (a file
    // written block by block is told once): one wakeup a round, not one a
    // block.
    pollfd Waits[2] = {{Signals.Fd(), POLLIN, 0}, {Live.EventFd(), POLLIN, 0}};
    const nfds_t Count = Live.RoundWaiting() ? 1 : 2;
    if (::poll(Waits, Count, Timeout) < 0 && errno != EINTR)
      throw std::runtime_error(std::string("cannot wait for events: ") + std::strerror(errno));
    if ((Waits[0].revents & POLLIN) && (Signal = Signals.Taken()) != 0)
      return Stopped(Live, Signal);
    // Events are read before every round, so that it sees all that came.
    if (Count == 1 || (Waits[1].revents & POLLIN)) Live.ReadEvents();
    Live.Act(Follower::Clock::now());
  }
}

}  // namespace drumlin
