// The MD5 of byte ranges taken side by side in vector lanes, against
// OpenSSL's MD5 of the same bytes one at a time: ranges of every length
// about a block and a read piece, states continued in the middle of a
// block, more ranges than lanes, a range past its file's end; on every
// vector width the processor runs.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "index/md5_lanes.h"
#include "index/range_hashes.h"

namespace tsindex {
namespace {

// A file in memory holding Size random bytes.
class RandomFile {
 public:
  RandomFile(std::size_t Size, unsigned Seed) : Bytes_(Size) {
    std::mt19937 Random(Seed);
    for (uint8_t& Byte : Bytes_) Byte = static_cast<uint8_t>(Random());
    Fd_ = ::memfd_create("range", MFD_CLOEXEC);
    EXPECT_GE(Fd_, 0);
    EXPECT_EQ(::write(Fd_, Bytes_.data(), Size), static_cast<ssize_t>(Size));
  }
  ~RandomFile() { ::close(Fd_); }
  int Fd() const { return Fd_; }
  const uint8_t* Bytes() const { return Bytes_.data(); }

 private:
  std::vector<uint8_t> Bytes_;
  int Fd_ = -1;
};

// A range of a file and where its MD5 began: the bytes Begun..From were
// taken before, one at a time.
struct Case {
  int File;
  int64_t Begun, From, To;
};

class RangeHashes : public ::testing::TestWithParam<Md5Vectors> {
 protected:
  void SetUp() override {
    if (!Md5VectorsRun(GetParam())) GTEST_SKIP() << "this processor lacks the vector width";
    Was_ = Md5VectorsUsed();
    Md5VectorsUsed() = GetParam();
  }
  void TearDown() override {
    if (Md5VectorsRun(GetParam())) Md5VectorsUsed() = Was_;
  }

  // Hashes the cases side by side and each against OpenSSL's MD5 of its
  // bytes from Begun to To.
  void Check(const std::vector<Case>& Cases) {
    std::vector<MD5_CTX> States(Cases.size());
    std::vector<HashRange> Ranges;
    for (std::size_t I = 0; I < Cases.size(); ++I) {
      const Case& C = Cases[I];
      MD5_Init(&States[I]);
      MD5_Update(&States[I], Files_[C.File].Bytes() + C.Begun,
                 static_cast<std::size_t>(C.From - C.Begun));
      Ranges.push_back({Files_[C.File].Fd(), C.From, C.To, &States[I]});
    }
    HashRanges(Ranges);
    for (std::size_t I = 0; I < Cases.size(); ++I) {
      const Case& C = Cases[I];
      MD5_CTX Whole;
      MD5_Init(&Whole);
      MD5_Update(&Whole, Files_[C.File].Bytes() + C.Begun,
                 static_cast<std::size_t>(C.To - C.Begun));
      EXPECT_FALSE(Ranges[I].Failed) << "range " << I;
      EXPECT_EQ(Md5Hex(States[I]), Md5Hex(Whole)) << "range " << I << ": file " << C.File << " "
                                                  << C.Begun << ".." << C.From << ".." << C.To;
    }
  }

  RandomFile Files_[2] = {{300 * 1024, 1}, {70 * 1024, 2}};
  Md5Vectors Was_ = Md5Vectors::Sse2;
};

TEST_P(RangeHashes, OneRangeAlone) {
  Check({{0, 0, 0, 300 * 1024}});
  Check({{1, 0, 10, 10}});
}

TEST_P(RangeHashes, LengthsAboutABlockAndAPiece) {
  std::vector<Case> Cases;
  for (int64_t Length : {0, 1, 55, 63, 64, 65, 127, 128, 4096, 65535, 65536, 65600, 200000})
    Cases.push_back({0, 1000, 1000, 1000 + Length});
  Check(Cases);
}

TEST_P(RangeHashes, StatesContinuedInTheMiddleOfABlock) {
  std::vector<Case> Cases;
  for (int64_t Begun : {0, 5, 63, 64})
    for (int64_t Taken : {0, 1, 10, 63, 64, 100, 70000}) {
      const int64_t To = Begun + 4 * Taken + 7;
      // Both files where the range fits the smaller one.
      const int File = To <= 70 * 1024 ? static_cast<int>(Cases.size() % 2) : 0;
      Cases.push_back({File, Begun, Begun + Taken, To});
    }
  Check(Cases);
}

TEST_P(RangeHashes, MoreRangesThanLanesOfEveryLength) {
  std::vector<Case> Cases;
  std::mt19937 Random(7);
  for (int I = 0; I < 3 * kMd5Lanes + 5; ++I) {
    const int File = I % 3 == 0 ? 1 : 0;
    const int64_t Size = File == 1 ? 70 * 1024 : 300 * 1024;
    const int64_t From = std::uniform_int_distribution<int64_t>(0, Size)(Random);
    Cases.push_back({File, From, From, std::uniform_int_distribution<int64_t>(From, Size)(Random)});
  }
  Check(Cases);
}

TEST_P(RangeHashes, ARangePastTheFilesEndFails) {
  MD5_CTX Short, Whole;
  MD5_Init(&Short);
  MD5_Init(&Whole);
  std::vector<HashRange> Ranges = {{Files_[1].Fd(), 0, 80 * 1024, &Short},
                                   {Files_[0].Fd(), 0, 100 * 1024, &Whole}};
  HashRanges(Ranges);
  EXPECT_TRUE(Ranges[0].Failed);
  EXPECT_FALSE(Ranges[1].Failed);
  MD5_CTX Expected;
  MD5_Init(&Expected);
  MD5_Update(&Expected, Files_[0].Bytes(), 100 * 1024);
  EXPECT_EQ(Md5Hex(Whole), Md5Hex(Expected));
}

INSTANTIATE_TEST_SUITE_P(Widths, RangeHashes,
                         ::testing::Values(Md5Vectors::Sse2, Md5Vectors::Avx2, Md5Vectors::Avx512),
                         [](const ::testing::TestParamInfo<Md5Vectors>& Info) {
                           return std::string(Info.param == Md5Vectors::Sse2   ? "Sse2"
                                              : Info.param == Md5Vectors::Avx2 ? "Avx2"
                                                                               : "Avx512");
                         });

}  // namespace
}  // namespace tsindex
