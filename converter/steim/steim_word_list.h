// The data words of one record in the order they are packed, each with its
// 2-bit code, as the Steim-2 packer makes them: in a plain row, many at a
// time, and laid out into the record's frames (SteimFrames::PutWords) once
// the record is complete.
#pragma once

#include <cstdint>

#include "steim/steim_frames.h"

namespace drumlin {

class SteimWordList {
 public:
  // A record's data words.
  static constexpr int kCapacity = SteimFrames::kDataWords;
  // Words and codes writable past the last that fits, for makers that
  // write several at a time.
  static constexpr int kSlack = 16;

  void Clear() { Count_ = 0; }
  int Count() const { return Count_; }
  int Room() const { return kCapacity - Count_; }
  bool Full() const { return Count_ == kCapacity; }

  // Stores the next word (as it stands in the file) with its code; true
  // when it filled the record.
  bool Put(uint32_t StoredWord, uint32_t Code) {
    Words_[Count_] = StoredWord;
    Codes_[Count_] = static_cast<uint8_t>(Code);
    return ++Count_ == kCapacity;
  }

  // Where the next words and codes go: Room() of them and kSlack more may
  // be written; Added(Count) takes the first Count in. True when they
  // filled the record.
  uint32_t* NextWords() { return Words_ + Count_; }
  uint8_t* NextCodes() { return Codes_ + Count_; }
  bool Added(int Count) {
    Count_ += Count;
    return Full();
  }

  // The words as they stand in the file and their codes, one a byte,
  // kSlack readable past the last.
  const uint32_t* Words() const { return Words_; }
  const uint8_t* Codes() const { return Codes_; }

 private:
  uint32_t Words_[kCapacity + kSlack];
  uint8_t Codes_[kCapacity + kSlack];
  int Count_ = 0;
};

}  // namespace drumlin
