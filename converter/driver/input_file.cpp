/*
 * Reads an input file in whole blocks: the constructor opens it and records its identity and size,
 * and NextBlock hands out blocks from a buffer of 128 of them. Refill moves the unread tail to the
 * front and reads more. End of file, a failed read or a trailing partial block all make NextBlock
 * return null, and ReadError and PartBlock tell which one it was.
 */
#include "driver/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace drumlin {

// Device and inode are kept so that IsSameFileAs can compare them with a path later, even after
// the file has been renamed.
InputFile::InputFile(const std::string& Name) : Fd_(::open(Name.c_str(), O_RDONLY | O_CLOEXEC)) {
  if (Fd_ < 0) return;
  struct stat Info {};
  if (::fstat(Fd_, &Info) == 0) {
    Device_ = Info.st_dev;
    Inode_ = Info.st_ino;
    // Only a regular file gets a size and read-ahead advice; for a FIFO, Size stays 0.
    if (S_ISREG(Info.st_mode)) {
      Size_ = static_cast<uint64_t>(Info.st_size);
      // The file is read once from start to end: read ahead generously.
      ::posix_fadvise(Fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
  }
  // kBufferSize / kYcfBlockSize is 128 blocks.
  Buffer_.reset(new YcfBlock[kBufferSize / kYcfBlockSize]);
}

InputFile::~InputFile() {
  if (Fd_ >= 0) ::close(Fd_);
}

bool InputFile::IsSameFileAs(const std::string& Name) const {
  struct stat Info {};
  return ::stat(Name.c_str(), &Info) == 0 && Info.st_dev == Device_ && Info.st_ino == Inode_;
}

const YcfBlock* InputFile::NextBlock() {
  // Fewer bytes than one block left means a refill; a tail of half a block stays unread if no more
  // bytes come.
  if (Filled_ - Next_ < kYcfBlockSize && !Refill()) return nullptr;
  const YcfBlock* Block = Buffer_.get() + Next_ / kYcfBlockSize;
  Next_ += kYcfBlockSize;
  Taken_ += kYcfBlockSize;
  return Block;
}

int64_t InputFile::SizeNow() const {
  struct stat Info {};
  if (Fd_ < 0 || ::fstat(Fd_, &Info) != 0) return -1;
  return static_cast<int64_t>(Info.st_size);
}

bool InputFile::Refill() {
  uint8_t* Bytes = reinterpret_cast<uint8_t*>(Buffer_.get());
  // Moves the unread tail to offset 0, for example half a block, so the next read completes it.
  std::memmove(Bytes, Bytes + Next_, Filled_ - Next_);
  Filled_ -= Next_;
  Next_ = 0;
  // The loop ends as soon as one whole block is held, even when the buffer could hold more.
  while (Filled_ < kYcfBlockSize) {
    const ssize_t Done = ::read(Fd_, Bytes + Filled_, kBufferSize - Filled_);
    // A read interrupted by a signal is simply tried again.
    if (Done < 0 && errno == EINTR) continue;
    if (Done < 0) ReadError_ = errno;
    if (Done <= 0) return false;
    // A successful read clears the number left by an earlier failed read, so a file read on after
    // a failure reports only its latest end.
    ReadError_ = 0;
    Filled_ += static_cast<std::size_t>(Done);
  }
  return true;
}

}  // namespace drumlin
