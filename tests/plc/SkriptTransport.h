#pragma once
// A transport for tests that script one controller behaviour: it connects at once, answers reads
// and writes with "done" and leaves every other service to the test's own overrides.
#include <cstdint>
#include <span>
#include <vector>

#include "KommTransport.h"
#include "MpiV2.h"

namespace testhilfe {

class SkriptTransport : public platform::komm::KommTransport {
 public:
  int Verbinden(const platform::komm::VerbindungsZiel&, std::uint16_t* status) override {
    *status = 0;
    verbunden_ = true;
    return platform::kMpiOk;
  }
  void Trennen() override { verbunden_ = false; }
  bool Verbunden() const override { return verbunden_; }
  int Pdu() const override { return 240; }
  void TimeoutsSetzen(std::uint32_t, std::uint32_t) override {}
  int Lesen(std::span<const platform::komm::Element>, std::vector<platform::komm::ElementAntwort>&,
            std::uint16_t* status) override {
    *status = 0;
    return platform::kMpiOk;
  }
  int Schreiben(std::span<const platform::komm::Element>, std::span<const std::vector<std::uint8_t>>,
                std::vector<std::uint8_t>&, std::uint16_t* status) override {
    *status = 0;
    return platform::kMpiOk;
  }

 private:
  bool verbunden_ = false;
};

}  // namespace testhilfe
