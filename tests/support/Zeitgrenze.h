#pragma once
// A time bound a test asserts for the program's own speed (SIGTERM to exit, an end request to the
// fetch's return): as given in the ordinary build; in a sanitized build, whose code runs several
// times slower, three times as long.
#include <cstdint>

namespace testhilfe {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr std::int64_t kSanitiertFaktor = 3;
#else
inline constexpr std::int64_t kSanitiertFaktor = 1;
#endif

constexpr std::int64_t Zeitgrenze(std::int64_t ms) { return ms * kSanitiertFaktor; }

}  // namespace testhilfe
