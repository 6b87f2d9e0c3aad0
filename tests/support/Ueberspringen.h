#pragma once
// A test that cannot run here (a peer that is not installed, a port this user may not open, a tool
// that is missing): UEBERSPRINGEN_ODER_SCHEITERN(grund) skips it with `grund` (a std::string or a
// text), but fails it when the environment variable CI is set, so that a run in CI never passes
// without having tested. Use it in a test body, SetUp or a void helper, like GTEST_SKIP.
// Header-only, without Qt, so that every GoogleTest program can use it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace testhilfe {

// True when the environment variable CI is set (not empty, not "0" or "false"): there every
// peer, port and tool the tests need must be present, and a test that cannot run fails.
inline bool ImCi() {
  const char* ci = std::getenv("CI");
  if (ci == nullptr) return false;
  const std::string wert = ci;
  return !wert.empty() && wert != "0" && wert != "false";
}

}  // namespace testhilfe

#define UEBERSPRINGEN_ODER_SCHEITERN(grund)                                                      \
  do {                                                                                           \
    const std::string zantroGrund_(grund);                                                       \
    if (::testhilfe::ImCi()) GTEST_FAIL() << "cannot run here, and CI is set: " << zantroGrund_; \
    GTEST_SKIP() << zantroGrund_;                                                                \
  } while (false)
