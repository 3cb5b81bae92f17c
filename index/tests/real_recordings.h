// The real recordings of the shared data, read where they lie beside the
// project (REALDATA_DIR): a test that needs them is skipped, saying so,
// where they are not there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#define SKIP_WITHOUT_REAL_RECORDINGS()              \
  if (!std::filesystem::is_directory(REALDATA_DIR)) \
  GTEST_SKIP() << "no real recordings at " << REALDATA_DIR
