#pragma once
// A request to give up that the long waits of a thread look at. Work run in the background
// (core::ImHintergrund) gets one; the S7 client's socket waits and the pauses between connection
// attempts end early when it is set, so that an abandoned connection attempt returns within a
// few tens of milliseconds.
#include <atomic>
#include <cstdint>

namespace platform {

// True when the calling thread's work has been asked to give up.
bool AbbruchAngefordert();

// Installs `signal` as the calling thread's abort request for its lifetime (nested scopes restore
// the outer one).
class AbbruchBereich {
 public:
  explicit AbbruchBereich(const std::atomic<bool>& signal);
  ~AbbruchBereich();
  AbbruchBereich(const AbbruchBereich&) = delete;
  AbbruchBereich& operator=(const AbbruchBereich&) = delete;

 private:
  const std::atomic<bool>* vorher_;
};

// The longest slice a cancellable wait sleeps before it looks at the request again.
inline constexpr int kAbbruchScheibeMs = 20;

// Sleeps `ms` milliseconds in slices; false when the wait ended early on an abort request.
bool AbbrechbarWarten(std::uint32_t ms);

}  // namespace platform
