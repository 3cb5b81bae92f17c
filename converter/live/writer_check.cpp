/*
 * Tries for a read lease to learn whether any process holds the file open for writing, and lets
 * the lease go at once.
 */
#include "live/writer_check.h"

#include <fcntl.h>

#include <cerrno>
#include <csignal>

namespace drumlin {

Writers WritersOf(int Fd) {
  if (::fcntl(Fd, F_SETLEASE, F_RDLCK) == 0) {
    ::fcntl(Fd, F_SETLEASE, F_UNLCK);
    return Writers::None;
  }
  return errno == EAGAIN || errno == EBUSY ? Writers::Some : Writers::Unknown;
}

void IgnoreLeaseBreaks() { std::signal(SIGIO, SIG_IGN); }

}  // namespace drumlin
