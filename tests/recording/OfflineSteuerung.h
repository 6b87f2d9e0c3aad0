#pragma once
// The test controller as an offline recording's start leaves it, for the fetch's tests: its own
// OB1, VARS DB100 and the ring blocks DB101, DB102, ... holding records 1..52 (or more), and the recording's
// OB1 in the controller with the controller's own one in the project's backup folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Mc7Bausteine.h"
#include "OfflineRingSatz.h"
#include "S7Client.h"
#include "TestUmgebung.h"
#include "TeststeuerungProzess.h"

namespace aufzeichnungstest {

// The controller's own program: it counts MW0 up each cycle.
inline void OfflineOB1Laden(platform::s7::S7Client& c) {
  const std::vector<std::uint8_t> ob1 =
      Uebersetzen("ORGANIZATION_BLOCK OB1\nBEGIN\nL MW 0\nL 1\n+I\nT MW 0\nEND_ORGANIZATION_BLOCK\n");
  ASSERT_TRUE(c.BausteinLaden(0x08, 1, ob1).Ok());
}

// The blocks the offline start leaves in the controller on `port`: VARS DB100 and `ringe` ring
// blocks DB101, DB102, ... of `ringBytes` each, filled as the controller's program would have:
// records 1..`saetze` in turn, each block as many as fit whole; the state says "running" with
// `saetze` records. By default records 1..40 in DB101 and 41..52 in DB102.
inline void OfflineRingFuellen(std::uint16_t port, std::uint16_t ringBytes = kRingBytes, std::uint16_t ringe = 2,
                               std::uint16_t saetze = 52) {
  using Bytes = std::vector<std::uint8_t>;
  platform::s7::S7Client c;
  ASSERT_TRUE(c.Verbinden("127.0.0.1", 0, 2, 3000, port).Ok());
  ASSERT_NO_FATAL_FAILURE(OfflineOB1Laden(c));
  std::vector<std::pair<std::uint16_t, std::uint16_t>> bloecke{{100, 120}};
  for (std::uint16_t k = 0; k < ringe; ++k) bloecke.emplace_back(static_cast<std::uint16_t>(101 + k), ringBytes);
  for (auto [db, groesse] : bloecke) {
    Bytes b = DatenbausteinDatei(db, groesse);
    std::fill(b.begin() + 36, b.begin() + 36 + groesse, 0);
    aufzeichnung::Mc7PruefsummeSetzen(b, true);
    ASSERT_TRUE(c.BausteinLaden(0x0A, db, b).Ok());
  }
  // The controller takes a loaded block into its memory with its next cycle.
  const std::uint16_t letzter = bloecke.back().first;
  ASSERT_TRUE(testhilfe::WartenBis([&] {
    std::uint8_t x[1];
    return c.DBBytesLesen(letzter, bloecke.back().second - 1, x).Ok();
  }, 5000));
  auto schreiben = [&](std::uint16_t db, std::uint32_t start, const Bytes& d) {
    ASSERT_TRUE(c.BereichSchreiben(platform::s7::kBereichDB, db, start, d).Ok());
  };
  // A few records per write: each write fits one PDU.
  const std::uint16_t jeBlock = static_cast<std::uint16_t>(ringBytes / kSatz);
  for (std::uint16_t n = 1; n <= saetze;) {
    const std::uint16_t db = static_cast<std::uint16_t>(101 + (n - 1) / jeBlock);
    const std::uint32_t start = (n - 1) % jeBlock * kSatz;
    Bytes r;
    for (int k = 0; k < 14 && n <= saetze && static_cast<std::uint16_t>(101 + (n - 1) / jeBlock) == db; ++k, ++n) {
      const Bytes s = Datensatz(n);
      r.insert(r.end(), s.begin(), s.end());
    }
    ASSERT_NO_FATAL_FAILURE(schreiben(db, start, r));
  }
  schreiben(100, 40, Bytes{0x04});
  schreiben(100, 60, Bytes{0x01});
  schreiben(100, 116, Bytes{0, 0, static_cast<std::uint8_t>(saetze >> 8), static_cast<std::uint8_t>(saetze)});
}

// The controller on `port` as the offline start leaves it: its own OB1 and the ring block DB101
// named in the backup folder of the project in `projektOrdner`, and an OB1 that calls the
// recording's FC20 (patched in `patchOrdner`).
inline void OfflineProgrammLaden(std::uint16_t port, const std::string& projektOrdner, const std::string& patchOrdner) {
  const std::string sicherung = aufzeichnung::MC7SicherungsPfad(projektOrdner);
  std::filesystem::create_directories(sicherung);
  std::filesystem::create_directories(patchOrdner);
  platform::s7::S7Client c;
  ASSERT_TRUE(c.Verbinden("127.0.0.1", 0, 2, 3000, port).Ok());
  std::vector<std::uint8_t> ob1;
  ASSERT_TRUE(c.BausteinHochladen(0x08, 1, ob1).Ok());
  ASSERT_TRUE(aufzeichnung::Mc7DateiSchreiben(sicherung + "OB1.MC7", ob1));
  ASSERT_TRUE(aufzeichnung::Mc7DateiSchreiben(sicherung + "DB101.MC7", DatenbausteinDatei(101, kRingBytes)));
  ASSERT_TRUE(aufzeichnung::Mc7DateiSchreiben(patchOrdner + "OB1.MC7", ob1));
  ASSERT_TRUE(aufzeichnung::OB1Patchen(patchOrdner + "OB1.MC7", 20));
  const std::string neu = testhilfe::DateiLesen(patchOrdner + "OB1.MC7.new");
  ASSERT_TRUE(c.BausteinLaden(0x08, 1, std::vector<std::uint8_t>(neu.begin(), neu.end())).Ok());
}

}  // namespace aufzeichnungstest
