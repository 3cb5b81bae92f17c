// Whether a process on this machine still has a file open for writing: the
// sign that a digitiser's file is complete once its writer closed it. The
// kernel grants a read lease on a file only where no process has it open
// for writing; the lease is let go at once, so a writer that opens the
// file meanwhile waits no longer than that.
#pragma once

namespace drumlin {

enum class Writers {
  None,     // no process has the file open for writing
  Some,     // a process has it open for writing
  Unknown,  // the kernel does not tell this process (not the file's owner)
};

// Fd: the file, opened read-only. The process must ignore SIGIO, the
// signal of a lease that a writer breaks (IgnoreLeaseBreaks).
Writers WritersOf(int Fd);

// Makes SIGIO harmless for the life of the process.
void IgnoreLeaseBreaks();

}  // namespace drumlin
